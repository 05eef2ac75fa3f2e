#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "face_model/vesk_face_feature.h"
#include "makeup/id_photo_makeup_item_controller.h"
#include "platform/graphics/tracked.h"
#include "platform/scene/component.h"

namespace vesk {
class CommandBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The style-makeup stage of the ID-photo chain: the complexion and the makeup items drawn
// through the face mesh onto the picture, each blended over what is there.
class IDPhotoMakeup : public vesk::Component {
 public:
  IDPhotoMakeup();
  ~IDPhotoMakeup() override;

  // Made at construction and owned: the pupil quad and the two base materials (the base
  // one draws nothing until a package gives an item its own shader).
  std::unique_ptr<vesk::Mesh> defaultMesh;
  std::unique_ptr<vesk::Material> BaseMakeupMaterial;
  std::unique_ptr<vesk::Material> ComplexionMaterial;

  // Given at preparation; not owned.
  vesk::WeakRef<vesk::RenderTexture> InputTex;  // the unchanged picture, "_OrgTex"
  vesk::WeakRef<vesk::Texture> guassBlurTexture;
  vesk::WeakRef<vesk::Mesh> faceMesh;
  VeskFaceFeature faceData;
  float halfFarClipPlane = 0;
  vesk::WeakRef<vesk::Texture> faceMaskTexture;

  std::unique_ptr<IDPhotoMakeupItemController> MakeupItemController;

  void Prepare(vesk::RenderTexture* InputTex, vesk::Texture* guassBlurTexture, vesk::Mesh* faceMesh,
               const VeskFaceFeature& faceData, float halfFarClipPlane);
  // Also reaches the item materials already made or loaded.
  void SetFaceMaskTexture(vesk::Texture* faceMaskTexture);
  void SetStyleMakeupInfos(const std::string& configInfos, std::function<void()> callback);
  void SetStyleMakeupStrength(float currentStrength);
  void Reset();
  void CancelStyleMakeup();
  // Draws the enabled items onto InputTex, then copies it to OutputTex.
  void Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex, vesk::RenderTexture* OutputTex);
  // Draws the complexion and the enabled items over `target`.
  void DrawItems(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* target);
  void Cleanup();

  // Items that draw in the next recording.
  int enabledItems() const { return MakeupItemController ? MakeupItemController->enabledCount() : 0; }
};

}  // namespace VeskEditEngine::IDPhoto
