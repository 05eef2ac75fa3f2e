#pragma once

// A running engine world with the free-brush component built from its template, prepared
// on a known picture, a private cache folder, and helpers that play strokes as a host's
// touches arrive: one touch per frame, on a controlled clock.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brush/control/kal_brush_control.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/render_texture.h"
#include "platform/io/image.h"
#include "platform/runtime/runtime.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace free_brush_test {

using Point = vesk::Vector2;  // picture pixels, origin at the bottom left

// A picture whose colour changes everywhere: red along x, green along y, blue in a
// coarse checker, so any displaced or blended pixel shows.
vesk::Image GradientPicture(int width, int height);

// `steps` + 1 points evenly from `from` to `to`.
std::vector<Point> Line(Point from, Point to, int steps);

// The largest channel difference between two pictures over pixels where `where` holds.
template <class Where>
int MaxDiff(const vesk::Image& a, const vesk::Image& b, Where where) {
  int worst = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (!where(x, y)) continue;
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])));
    }
  }
  return worst;
}

class FreeBrushWorld : public vesk::test::GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Prepares the component on `picture`, with the canvas of the picture's size.
  void Prepare(const vesk::Image& picture);
  void Frames(int count = 1);
  // Runs `action` on the main thread inside the next frame, as a host message would.
  template <class F>
  void Message(F&& action) {
    runtime->mainThread().Post(std::forward<F>(action));
    Frames(1);
  }
  void SetBrush(const std::string& para);
  // Presses at the first point, moves through the rest and lifts at the last, then
  // waits for the step to be saved.
  void Stroke(const std::vector<Point>& points);
  void WaitForSaves();
  // A folder of images for a brush, written as PNG files; returns its path.
  std::string BrushFolder(const std::string& name, const std::vector<std::pair<std::string, vesk::Image>>& files);

  // What the user gets: the final output through the blend material.
  vesk::Image Final();
  // What the canvas shows: the blend material as the scene draws it.
  vesk::Image Preview();

  std::filesystem::path root;
  std::unique_ptr<vesk::Runtime> runtime;
  std::optional<vesk::Runtime::Scope> scope;
  vesk::Camera* camera = nullptr;
  std::unique_ptr<vesk::RenderTexture> cameraTarget;
  std::unique_ptr<vesk::RenderTexture> picture;
  VeskEditEngine::Brush::KalBrushControl* control = nullptr;
  vesk::test::LogCapture log;

 private:
  vesk::Image Read(vesk::RenderTexture& target) const;
  double time_ = 0;
};

}  // namespace free_brush_test
