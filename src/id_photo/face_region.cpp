/*
 * Finds which part of a picture a set of canvas points covers and copies pixels limited to such a
 * part. Points are first reduced to a box in uv, clipped to the picture, and PixelsAround then
 * turns that box into whole pixels of a target, which may have another size than the picture. An
 * empty rectangle means "nothing there" all along this path. PixelRegionCopy takes pixel
 * rectangles and appends blits to the caller's command list, using one material whose source
 * offset each shader copy sets anew.
 */
#include "id_photo/face_region.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"

namespace VeskEditEngine::IDPhoto {
namespace {

// The bounds of canvas-pixel points in the uv of a width x height picture, clipped.
vesk::Rect BoundsUV(const std::vector<vesk::Vector3>& vertices, int width, int height);

}  // namespace

vesk::Rect FaceBoundsUV(const vesk::Mesh& faceMesh, int width, int height) {
  return BoundsUV(faceMesh.vertices(), width, height);
}

vesk::Rect PixelsCovering(const std::vector<vesk::Vector3>& points, int w, int h, int margin) {
  return PixelsAround(BoundsUV(points, w, h), w, h, margin);
}

namespace {

vesk::Rect BoundsUV(const std::vector<vesk::Vector3>& vertices, int width, int height) {
  if (vertices.empty() || width <= 0 || height <= 0) return {};
  float x0 = vertices[0].x, x1 = x0, y0 = vertices[0].y, y1 = y0;
  for (const vesk::Vector3& v : vertices) {
    x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
  }
  const float w = float(width), h = float(height);
  // Canvas x runs from -w/2 to w/2, hence the half added. With w = 200, points from -50 to 150
  // give 0.25 to 1.25, clipped to 0.25 to 1. Points wholly past one edge clamp to the same value
  // at both ends, so the box comes out empty.
  const float u0 = std::clamp(x0 / w + 0.5f, 0.0f, 1.0f), u1 = std::clamp(x1 / w + 0.5f, 0.0f, 1.0f);
  const float v0 = std::clamp(y0 / h + 0.5f, 0.0f, 1.0f), v1 = std::clamp(y1 / h + 0.5f, 0.0f, 1.0f);
  return {u0, v0, u1 - u0, v1 - v0};
}

}  // namespace

vesk::Rect PixelsAround(const vesk::Rect& uv, int w, int h, int margin) {
  // Tested before the margin is added, which would otherwise turn a region that missed the picture
  // into a strip along its edge.
  if (uv.width <= 0 || uv.height <= 0) return {};
  // Rounds outwards so that partly covered pixels count. With w = 100 and margin 2, uv 0.253 to
  // 0.507 becomes 25 - 2 = 23 to 51 + 2 = 53.
  const int x0 = std::clamp(int(std::floor(uv.x * w)) - margin, 0, w);
  const int y0 = std::clamp(int(std::floor(uv.y * h)) - margin, 0, h);
  const int x1 = std::clamp(int(std::ceil(uv.xMax() * w)) + margin, 0, w);
  const int y1 = std::clamp(int(std::ceil(uv.yMax() * h)) + margin, 0, h);
  if (x1 <= x0 || y1 <= y0) return {};
  return {float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

std::vector<vesk::Rect> PixelsOutside(const vesk::Rect& inner, int w, int h) {
  const float x0 = inner.x, y0 = inner.y, x1 = inner.xMax(), y1 = inner.yMax();
  const float W = float(w), H = float(h);
  std::vector<vesk::Rect> strips;
  // The first two strips take the full width and the other two only the height of `inner`, so no
  // pixel is in two strips and blended draws would not double. An all-zero `inner` yields one
  // strip, the whole target.
  for (const vesk::Rect& r : {vesk::Rect{0, 0, W, y0}, vesk::Rect{0, y1, W, H - y1}, vesk::Rect{0, y0, x0, y1 - y0},
                              vesk::Rect{x1, y0, W - x1, y1 - y0}}) {
    if (r.width > 0 && r.height > 0) strips.push_back(r);
  }
  return strips;
}

PixelRegionCopy::PixelRegionCopy() : material_(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))) {
  material_->name = "PixelRegionCopy";
}

PixelRegionCopy::~PixelRegionCopy() = default;

void PixelRegionCopy::Record(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
                             const vesk::Rect& pixels) const {
  if (pixels.width <= 0 || pixels.height <= 0 || !material_->shader()) {
    commands.Blit(from, to);
    return;
  }
  // Window copies leave their own offset in the shared material, so it is set back to zero here.
  material_->SetVector("_SourceOrigin", vesk::Vector4{0, 0, 0, 0});
  commands.BlitRegion(from, to, pixels, material_.get());
}

bool PixelRegionCopy::RecordWindow(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
                                   vesk::Vector2 origin) const {
  if (!material_->shader()) return false;
  material_->SetVector("_SourceOrigin", vesk::Vector4{origin.x, origin.y, 0, 0});
  commands.Blit(from, to, material_.get());
  return true;
}

bool PixelRegionCopy::RecordIntoWindow(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
                                       const vesk::Rect& window) const {
  if (!material_->shader() || window.width <= 0 || window.height <= 0) return false;
  // The negative offset makes the window's corner read the source's first pixel: at window.x = 40,
  // target pixel 40 reads source pixel 0.
  material_->SetVector("_SourceOrigin", vesk::Vector4{-window.x, -window.y, 0, 0});
  commands.BlitRegion(from, to, window, material_.get());
  return true;
}

}  // namespace VeskEditEngine::IDPhoto
