#pragma once

// A running engine world with the free-brush component built from its template, prepared
// on a known picture, a private cache folder, and helpers that play strokes as a host's
// touches arrive: one touch per frame, on a controlled clock.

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
uint8_t Channel(const vesk::Image& image, int x, int y, int c);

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
