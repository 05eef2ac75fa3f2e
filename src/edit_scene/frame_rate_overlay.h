#pragma once

#include <memory>
#include <string>

#include "platform/scene/component.h"

namespace vesk {
class Material;
class Mesh;
class SceneObject;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine {

// The debug-mode frame rate: "NN.N FPS" in small block digits in the top-left corner of
// the screen, drawn by the on-screen camera. The rate is the frames counted over the last
// half second of unscaled engine time. Disabled until debug mode turns it on.
class FrameRateOverlay : public vesk::Component {
 public:
  static constexpr const char* kShader = "VeskEditEngine/Common/FrameRateOverlay";
  static constexpr double kSamplePeriod = 0.5;  // seconds between readings
  static constexpr int kPixelScale = 4;         // screen pixels per glyph pixel
  static constexpr int kMargin = 16;            // screen pixels from the corner

  // A disabled overlay on `owner`, with its quad as a child of `owner` on `layer`.
  static FrameRateOverlay& Create(vesk::SceneObject& owner, int layer);
  ~FrameRateOverlay() override;

  // The readout now shown, for example "59.9 FPS"; empty before the first reading.
  const std::string& text() const { return text_; }
  vesk::SceneObject* quad() const { return quad_; }

  // The glyph pixels of `text` (digits, '.', ' ', 'F', 'P', 'S'), 4 columns and 5 rows
  // per character, as an RGBA image bottom row first with a one-pixel border: white glyphs
  // on translucent black.
  static void DrawText(const std::string& text, vesk::Texture2D& target);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void Show(const std::string& text);
  void Place();

  vesk::SceneObject* quad_ = nullptr;
  std::unique_ptr<vesk::Mesh> mesh_;
  std::unique_ptr<vesk::Material> material_;
  std::unique_ptr<vesk::Texture2D> texture_;
  std::string text_;
  double sampleStart_ = -1;
  int framesInSample_ = 0;
};

}  // namespace VeskEditEngine
