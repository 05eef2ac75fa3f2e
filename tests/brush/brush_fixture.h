#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "brush/kal_brush.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image.h"
#include "platform/runtime/runtime.h"
#include "support/gl_test_context.h"

namespace brush_test {

// A brush that remembers where and how it was asked to stamp.
class RecordingBrush : public VeskEditEngine::Brush::KalBrush {
 public:
  struct Stamp {
    vesk::Vector2 position;
    float angle;
  };
  std::vector<Stamp> stamps;  // every UpdateMaterialParameter... call, in order

  void UpdateMaterialParameterWithCurrentPositionIfNeeded(vesk::Vector2 v, float angle) override {
    stamps.push_back({v, angle});
  }
};

// A running engine world with one brush: a camera tagged as the brush's dependency camera
// (deliberately not matching the target's shape, as stamps must not depend on it), a
// black target, the stamp shader and a stamp image.
class BrushWorld : public vesk::test::GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Sets the target (created, black) and the size, then UpdateBrush.
  void UseTarget(int width, int height, float brushSizeNormalized);
  // A stamp image of `size` x `size`: opaque white, or the shipped soft stamp.
  void UseSolidStamp(int size);
  void UseSoftStamp();
  void Frames(int count = 1);
  // Paints one touch (normalised to the target) inside a frame, as a host message would,
  // and runs that frame; the stamps it counted.
  int Touch(vesk::Vector2 point, int phase, bool firstNeedDraw = true);
  vesk::Image ReadTarget() const;

  std::unique_ptr<vesk::Runtime> runtime;
  std::optional<vesk::Runtime::Scope> scope;
  vesk::Camera* camera = nullptr;
  std::unique_ptr<vesk::RenderTexture> cameraTarget;
  std::unique_ptr<vesk::RenderTexture> target;
  std::unique_ptr<vesk::Material> material;
  std::shared_ptr<vesk::Texture2D> stamp;
  RecordingBrush* brush = nullptr;

 private:
  double time_ = 0;
};

}  // namespace brush_test
