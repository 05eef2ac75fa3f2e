#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/command_buffer.h"
#include "platform/graphics/render_texture.h"
#include "platform/math/color.h"
#include "platform/math/matrix.h"
#include "platform/scene/component.h"

namespace vesk {

class Scene;

enum class CameraClearFlags { SolidColor, Depth, Nothing };
// Points in a camera's rendering where command lists run.
enum class CameraEvent { AfterEverything };

// An orthographic camera at its scene object's transform, looking along +z (further
// objects have larger z). It sees orthographicSize world units above and below its
// centre and aspect times that to the sides, between the near and far planes.
class Camera final : public Component, public Tracked {
 public:
  Camera();
  ~Camera() override;

  float orthographicSize = 5;
  float aspect = 0;  // 0: the target's width over its height
  float nearClipPlane = 0.3f, farClipPlane = 1000;
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
  Color backgroundColor = Color::black();
  float depth = 0;               // cameras render in increasing depth
  uint32_t cullingMask = ~0u;    // bit n: renderers on layer n

  // Null renders to the screen target.
  RenderTexture* targetTexture() const { return target_.get(); }
  void SetTargetTexture(RenderTexture* target) { target_ = target; targetReported_ = false; }

  int pixelWidth() const;
  int pixelHeight() const;
  float effectiveAspect() const;
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  // Screen points are target pixels from the bottom left; z is the distance in front of
  // the camera.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;

  void AddCommandBuffer(CameraEvent event, CommandBuffer* commands);
  void RemoveCommandBuffer(CameraEvent event, CommandBuffer* commands);
  void RemoveCommandBuffers(CameraEvent event);
  void RemoveAllCommandBuffers();
  std::vector<CommandBuffer*> GetCommandBuffers(CameraEvent event) const;

  // Clears, draws the visible renderers of its scene back to front, then runs its
  // command lists in the order added. The active target is unchanged afterwards.
  void Render();

  // Renders the active, enabled cameras of `scene` in order of depth.
  static void RenderAll(Scene& scene);

 private:
  WeakRef<RenderTexture> target_;
  bool targetReported_ = false;
  std::vector<WeakRef<CommandBuffer>> afterEverything_;
};

}  // namespace vesk
