/*
 * Implements the Normal component around a single material. The Prepare overload taking three
 * render textures puts the working image into that material and hands it to the completion, while
 * the final picture is a direct blit that bypasses the material. Registration describes a template
 * whose root object carries this component.
 */
#include "components/kal_normal_state_control.h"

#include <stdexcept>

#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine {

namespace {

[[noreturn]] void NotImplemented(const char* operation) {
  throw std::logic_error(std::string("KalNormalStateControl.") + operation + " is not implemented");
}

}  // namespace

// normalBlend_ owns the material and NormalBlend is a plain pointer to it. Pointing NormalBlend
// elsewhere transfers no ownership, and the original material lives until the component is
// destroyed.
KalNormalStateControl::KalNormalStateControl()
    : normalBlend_(std::make_unique<vesk::Material>(vesk::Shader::Find(kNormalBlendShader))) {
  normalBlend_->name = "NormalBlend";
  NormalBlend = normalBlend_.get();
}

// Defined here because the header only forward-declares vesk::Material, and unique_ptr needs the
// complete type to delete it.
KalNormalStateControl::~KalNormalStateControl() = default;

void KalNormalStateControl::Prepare(vesk::RenderTexture* orgTexture, vesk::RenderTexture*, vesk::RenderTexture*,
                                    vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int, std::span<const VeskFaceFeature>,
                                    std::span<vesk::Mesh* const>, const PreparedCallback& completed) {
  // NormalBlend is public and may have been set to null; the completion then still runs and
  // receives null.
  if (NormalBlend) NormalBlend->SetMainTexture(orgTexture);
  // Runs before Prepare returns, after the texture is set, so the receiver gets a material that is
  // ready to draw.
  if (completed) completed(NormalBlend);
}

void KalNormalStateControl::Prepare(vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int, vesk::Vector2Int,
                                    std::span<const VeskFaceFeature>, std::span<vesk::Mesh* const>, PreparedCallback) {
  NotImplemented("Prepare");
}

void KalNormalStateControl::Prepare(vesk::RenderTexture*, vesk::RenderTexture*, vesk::Camera*, vesk::Vector2Int,
                                    vesk::Vector2Int, std::span<const VeskFaceFeature>, std::span<vesk::Mesh* const>,
                                    const PreparedCallback&) {
  NotImplemented("Prepare");
}

void KalNormalStateControl::SetFaceMaskTexture(vesk::RenderTexture*) { NotImplemented("SetFaceMaskTexture"); }

void KalNormalStateControl::RenderFinalTextureWithParameter(const std::string&) {
  NotImplemented("RenderFinalTextureWithParameter");
}

bool KalNormalStateControl::OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) {
  vesk::Graphics::Blit(srcTexture, destTexture);
  // True tells the caller that destTexture already holds the final picture.
  return true;
}

// Lists no first-render shaders and leaves the target count at its default 0, so registering it
// adds nothing to the warm-up list or the maximum.
Components::EditComponentRegistration KalNormalStateControl::Registration() {
  return {{Message::VeskEditComponentMode::Normal}, [](vesk::Scene& scene, vesk::SceneObject* parent) {
            vesk::SceneObject& root = parent ? vesk::SceneObject::Create(*parent, "Edit_Normal")
                                             : vesk::SceneObject::Create(scene, "Edit_Normal");
            root.AddComponent<KalNormalStateControl>();
            return &root;
          },
          {}};
}

}  // namespace VeskEditEngine
