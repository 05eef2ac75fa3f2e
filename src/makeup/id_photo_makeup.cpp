/*
 * Draws complexion and makeup over a picture, leaving the items themselves to an item controller.
 * Prepare stores the inputs and makes a new controller, and the style, strength and reset calls
 * are passed on to it. Before Prepare and after Cleanup there is no controller, so those calls do
 * nothing, while Repaint still copies its input to its output.
 */
#include "makeup/id_photo_makeup.h"

#include "makeup/makeup_shaders.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoMakeup::IDPhotoMakeup()
    : defaultMesh(vesk::Mesh::CreateQuad()),
      BaseMakeupMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kMakeupBaseShader))),
      ComplexionMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kMakeupComplexionShader))) {
  // An item that is reset takes over this name together with the base shader.
  BaseMakeupMaterial->name = std::string(kMakeupBaseShader);
  ComplexionMaterial->name = std::string(kMakeupComplexionShader);
}

IDPhotoMakeup::~IDPhotoMakeup() { Cleanup(); }

void IDPhotoMakeup::Prepare(vesk::RenderTexture* InputTex_, vesk::Texture* guassBlurTexture_, vesk::Mesh* faceMesh_,
                            const VeskFaceFeature& faceData_, float halfFarClipPlane_) {
  InputTex = InputTex_;
  guassBlurTexture = guassBlurTexture_;
  faceMesh = faceMesh_;
  faceData = faceData_;
  halfFarClipPlane = halfFarClipPlane_;
  // Made after the fields above are set, because item components read them through their owner,
  // such as halfFarClipPlane in their constructor.
  MakeupItemController = std::make_unique<IDPhotoMakeupItemController>();
  MakeupItemController->Prepare(this, faceData);
}

void IDPhotoMakeup::SetFaceMaskTexture(vesk::Texture* faceMaskTexture_) {
  // Kept even without a controller: items made or loaded later fetch the mask from here.
  faceMaskTexture = faceMaskTexture_;
  if (!MakeupItemController) return;
  for (const auto& [type, item] : MakeupItemController->makeupRenderQueue) {
    if (item->MakeupItemData.empty()) continue;
    for (auto& m : item->MakeupItemData[0].Mats) m->SetTexture("_MaskTex", faceMaskTexture_);
  }
}

void IDPhotoMakeup::SetStyleMakeupInfos(const std::string& configInfos, std::function<void()> callback) {
  // Without a controller the callback is dropped and not called.
  if (MakeupItemController) MakeupItemController->SetStyleMakeup(0, configInfos, std::move(callback));
}

void IDPhotoMakeup::SetStyleMakeupStrength(float currentStrength) {
  if (MakeupItemController) MakeupItemController->UpdateMakeupItemOpacity(currentStrength);
}

void IDPhotoMakeup::Reset() {
  if (MakeupItemController) MakeupItemController->Reset();
}

void IDPhotoMakeup::CancelStyleMakeup() { Reset(); }

void IDPhotoMakeup::Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex_,
                            vesk::RenderTexture* OutputTex) {
  DrawItems(commandBuffer, InputTex_);
  commandBuffer.Blit(InputTex_, OutputTex);
}

void IDPhotoMakeup::DrawItems(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* target) {
  commandBuffer.SetRenderTarget(target);
  if (MakeupItemController) {
    // The complexion goes first so that the makeup blends over it.
    MakeupItemController->ComplexionRendering(commandBuffer);
    MakeupItemController->MakeupRendering(commandBuffer);
  }
}

// The destructor runs this too; the null test makes a second call harmless.
void IDPhotoMakeup::Cleanup() {
  if (MakeupItemController) MakeupItemController->CleanUp();
  MakeupItemController.reset();
}

}  // namespace VeskEditEngine::IDPhoto
