/*
 * Renders a scene through orthographic cameras and converts between world and screen points. Each
 * camera registers itself while it lives; RenderAll picks those of one scene, sorts them by depth
 * and calls Render on each. Render binds and clears the target, culls and sorts the renderers,
 * draws them, then replays the attached command lists with the same view-projection. Command lists
 * are held weakly, so their owners may destroy them without detaching them first.
 */
#include "platform/graphics/camera.h"

#include <algorithm>

#include "platform/gl/framebuffer_ops.h"
#include "platform/graphics/draw_call.h"
#include "platform/graphics/render_target.h"
#include "platform/graphics/renderer.h"
#include "platform/log/log.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vesk {
namespace {

std::vector<Camera*>& Registry() {
  // Allocated once and not freed, so cameras destroyed during static destruction can still
  // unregister.
  static auto* all = new std::vector<Camera*>();
  return *all;
}

// Inverse of an affine transform (rotation, scale, translation).
Matrix4x4 InverseAffine(const Matrix4x4& m) {
  const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
  const float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
  const float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
  const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  Matrix4x4 r;
  // A singular matrix, such as one with a zero scale on an axis, has no inverse; the
  // default-constructed matrix is returned instead of dividing by zero.
  if (det == 0) return r;
  const float s = 1 / det;
  // The inverse of the 3x3 part is its transposed cofactors over the determinant.
  r.at(0, 0) = (e * i - f * h) * s, r.at(0, 1) = (c * h - b * i) * s, r.at(0, 2) = (b * f - c * e) * s;
  r.at(1, 0) = (f * g - d * i) * s, r.at(1, 1) = (a * i - c * g) * s, r.at(1, 2) = (c * d - a * f) * s;
  r.at(2, 0) = (d * h - e * g) * s, r.at(2, 1) = (b * g - a * h) * s, r.at(2, 2) = (a * e - b * d) * s;
  const Vector3 t{m.at(0, 3), m.at(1, 3), m.at(2, 3)};
  // The inverse translation is the old one taken through the inverted 3x3 part and negated: scale
  // 2 with translation x = 6 gives scale 0.5 and x = -3. It reads the rows filled in above, so it
  // has to come last.
  for (int row = 0; row < 3; ++row) r.at(row, 3) = -(r.at(row, 0) * t.x + r.at(row, 1) * t.y + r.at(row, 2) * t.z);
  return r;
}

// Whether a world box can show up inside the clip volume.
bool Visible(const Bounds& box, const Matrix4x4& viewProjection) {
  // Tests the box around the eight transformed corners, not the exact shape. A rotated box just
  // outside a corner of the view may therefore pass, but one that reaches into the view is not
  // dropped.
  const Vector3 lo = box.min(), hi = box.max();
  Vector3 a{INFINITY, INFINITY, INFINITY}, b{-INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 8; ++i) {
    // The bits of i choose the corner: i = 5 takes hi.x, lo.y and hi.z.
    const Vector3 p = viewProjection.MultiplyPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
  }
  return a.x <= 1 && b.x >= -1 && a.y <= 1 && b.y >= -1 && a.z <= 1 && b.z >= -1;
}

}  // namespace

Camera::Camera() { Registry().push_back(this); }

Camera::~Camera() { std::erase(Registry(), this); }

int Camera::pixelWidth() const { return detail::TargetSize(target_.get()).x; }
int Camera::pixelHeight() const { return detail::TargetSize(target_.get()).y; }

float Camera::effectiveAspect() const {
  if (aspect > 0) return aspect;
  const Vector2Int size = detail::TargetSize(target_.get());
  // A target without height gives 1, which avoids a division by zero.
  return size.y > 0 ? static_cast<float>(size.x) / size.y : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // View space looks down -z, as the projection expects.
  return Matrix4x4::Scale({1, 1, -1}) * InverseAffine(sceneObject().localToWorldMatrix());
}

Matrix4x4 Camera::projectionMatrix() const {
  // Half extents: size 5 with aspect 2 spans -10 to 10 across and -5 to 5 up.
  const float h = orthographicSize, w = orthographicSize * effectiveAspect();
  return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector3 view = worldToCameraMatrix().MultiplyPoint(world);
  const Vector3 ndc = projectionMatrix().MultiplyPoint(view);
  // Maps -1..1 to 0..pixels, so ndc.x = 0 on an 800-pixel target gives 400. View z is negative in
  // front of the camera, hence the sign change.
  return {(ndc.x + 1) * 0.5f * pixelWidth(), (ndc.y + 1) * 0.5f * pixelHeight(), -view.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const float w = pixelWidth(), h = pixelHeight();
  // Undoes WorldToScreenPoint without inverting a matrix: x = 600 of 800 pixels gives 0.5, which
  // with size 5 and aspect 2 is 5 units right of the centre. A target of zero size gives the
  // centre.
  const Vector3 view{(w > 0 ? screen.x / w * 2 - 1 : 0) * orthographicSize * effectiveAspect(),
                     (h > 0 ? screen.y / h * 2 - 1 : 0) * orthographicSize, -screen.z};
  // The z flip is its own inverse, so this product is the inverse of worldToCameraMatrix.
  return (sceneObject().localToWorldMatrix() * Matrix4x4::Scale({1, 1, -1})).MultiplyPoint(view);
}

void Camera::AddCommandBuffer(CameraEvent, CommandBuffer* commands) {
  // Lists destroyed without being removed leave dead entries; drop them here so a camera
  // that outlives many owners does not collect them.
  std::erase_if(afterEverything_, [](const WeakRef<CommandBuffer>& c) { return c.stale(); });
  // Duplicates are kept: a list added twice runs twice, and RemoveCommandBuffer takes out both
  // entries.
  if (commands != nullptr) afterEverything_.emplace_back(commands);
}

void Camera::RemoveCommandBuffer(CameraEvent, CommandBuffer* commands) {
  std::erase_if(afterEverything_, [&](const WeakRef<CommandBuffer>& c) { return c.refersTo(commands) || c.stale(); });
}

void Camera::RemoveCommandBuffers(CameraEvent) { afterEverything_.clear(); }

void Camera::RemoveAllCommandBuffers() { afterEverything_.clear(); }

std::vector<CommandBuffer*> Camera::GetCommandBuffers(CameraEvent) const {
  std::vector<CommandBuffer*> out;
  for (const auto& c : afterEverything_) {
    if (CommandBuffer* cb = c.get()) out.push_back(cb);
  }
  return out;
}

void Camera::Render() {
  if (target_.stale()) {
    if (!targetReported_) log::warning("Camera on '" + sceneObject().name() + "': its target no longer exists; not rendered");
    // Stays set until SetTargetTexture is called, so a camera rendered every frame warns once per
    // lost target.
    targetReported_ = true;
    return;
  }
  RenderTexture* target = target_.get();
  if (detail::BindTarget(target).x == 0) return;
  if (clearFlags != CameraClearFlags::Nothing) {
    const Color& c = backgroundColor;
    // Depth is cleared in both remaining modes, colour only for SolidColor.
    gl::Clear(clearFlags == CameraClearFlags::SolidColor, true, c.r, c.g, c.b, c.a);
  }
  const Matrix4x4 view = worldToCameraMatrix();
  const Matrix4x4 viewProjection = projectionMatrix() * view;

  struct Item {
    Renderer* renderer;
    float distance;
  };
  std::vector<Item> items;
  Scene& scene = sceneObject().scene();
  for (Renderer* r : Renderer::all()) {
    if (&r->sceneObject().scene() != &scene || !r->isActiveAndEnabled()) continue;
    // Masking with 31 keeps the shift within the 32-bit mask; layer 33 tests the same bit as layer
    // 1.
    if ((cullingMask & (1u << (r->layer & 31))) == 0) continue;
    if (r->mesh() == nullptr || r->drawnMaterial() == nullptr) continue;
    const Bounds box = r->worldBounds();
    if (!Visible(box, viewProjection)) continue;
    items.push_back({r, -view.MultiplyPoint(box.center).z});
  }
  // Farthest first, so nearer objects blend over those behind them. The stable sort keeps the
  // order of Renderer::all() for equal distances.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.distance > b.distance; });
  for (const Item& item : items) {
    Renderer& r = *item.renderer;
    // Pass -1 draws every pass of the material's shader.
    detail::DrawMesh(*r.mesh(), r.sceneObject().localToWorldMatrix(), viewProjection, *r.drawnMaterial(), -1,
                     &r.propertyBlock());
  }

  std::erase_if(afterEverything_, [](const WeakRef<CommandBuffer>& c) { return c.stale(); });
  const auto lists = afterEverything_;  // a list may not detach lists while we walk them
  for (const auto& c : lists) {
    if (const CommandBuffer* cb = c.get()) cb->Execute(viewProjection, target);
  }
  detail::RebindActive();
}

void Camera::RenderAll(Scene& scene) {
  std::vector<Camera*> cameras;
  for (Camera* c : Registry()) {
    if (c->isActiveAndEnabled() && &c->sceneObject().scene() == &scene) cameras.push_back(c);
  }
  // Equal depths keep the order in which the cameras were constructed.
  std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  for (Camera* c : cameras) c->Render();
}

}  // namespace vesk
