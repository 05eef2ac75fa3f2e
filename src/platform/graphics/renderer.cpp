/*
 * Keeps a registry of live renderers, gives a renderer its own material copy on demand and
 * computes its world bounds.
 */
#include "platform/graphics/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene_object.h"

namespace vesk {
namespace {

std::vector<Renderer*>& Registry() {
  // Never freed, so renderers destroyed during program exit can still remove themselves.
  static auto* all = new std::vector<Renderer*>();
  return *all;
}

}  // namespace

Renderer::Renderer() { Registry().push_back(this); }

Renderer::~Renderer() { std::erase(Registry(), this); }

const std::vector<Renderer*>& Renderer::all() { return Registry(); }

void Renderer::SetSharedMaterial(Material* material) {
  shared_ = material;
  // Destroys the own copy, so pointers from an earlier material() call dangle.
  instance_.reset();
}

Material* Renderer::material() {
  if (!instance_) {
    Material* shared = shared_.get();
    if (shared == nullptr) return nullptr;
    instance_ = std::make_unique<Material>(*shared);
    instance_->name = shared->name + " (Instance)";
  }
  return instance_.get();
}

Bounds Renderer::worldBounds() const {
  Mesh* m = mesh_.get();
  if (m == nullptr) return {};
  const Matrix4x4 world = sceneObject().localToWorldMatrix();
  const Vector3 lo = m->bounds().min(), hi = m->bounds().max();
  Vector3 a{INFINITY, INFINITY, INFINITY}, b{-INFINITY, -INFINITY, -INFINITY};
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick a corner: 5 (binary 101) is hi.x, lo.y, hi.z. All eight are needed
    // because rotation can make any of them the extreme.
    const Vector3 p = world.MultiplyPoint({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    a = {std::min(a.x, p.x), std::min(a.y, p.y), std::min(a.z, p.z)};
    b = {std::max(b.x, p.x), std::max(b.y, p.y), std::max(b.z, p.z)};
  }
  return {(a + b) * 0.5f, b - a};
}

}  // namespace vesk
