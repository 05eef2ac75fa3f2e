#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/io/image.h"
#include "platform/io/image_codec.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"

namespace vesk {
class Material;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::Message {

struct EditSceneParts;

// Source picture intake: the host's texture or image file becomes the working image
// (turned and bounded in size), the viewport is fitted to it, and the faces are detected
// before the component is loaded. Owns the working image.
class SourceIntake {
 public:
  explicit SourceIntake(EditSceneParts& parts);
  ~SourceIntake();
  SourceIntake(const SourceIntake&) = delete;
  SourceIntake& operator=(const SourceIntake&) = delete;

  // Host message.
  void SetEditSourceTexture(std::string_view textureStr);

  // Makes the working image from any texture: turned by rotateDegree, at most maxSize (and
  // the device's largest texture size) on its longer side. False when nothing changed.
  bool SetEditMainSourceTextureWithAndroid(vesk::Texture* localTex, bool isByResume, int32_t maxSize,
                                           int32_t rotateDegree);
  // Null (logged) for a missing or undecodable file.
  std::unique_ptr<vesk::Texture2D> GetTextureFromPath(const std::string& path, int32_t width, int32_t height);
  vesk::Material* PrepareTextureTransfromMaterial(float rotate, bool flipX, bool flipY);
  // The working image at `size` (made when there is none, resized in place otherwise, so
  // components keep their reference).
  vesk::RenderTexture& ResizeWorkingImage(vesk::Vector2Int size, const char* name);
  // Frees the working image.
  void Release();

  // The working image; null before a source picture.
  vesk::RenderTexture* CurrentTexture() const { return currentTexture_.get(); }
  // Its size when the source was set.
  vesk::Vector2Int orgTextureSize() const { return orgTextureSize_; }

 private:
  vesk::Task SetTavoEditMainSourcePrepared();
  // A picture file into the working image, or into `texture` when it must be turned or
  // scaled down first; false, logged, when it is missing or does not decode.
  bool TakeSourceFile(const std::string& path, int32_t maxSize, int32_t rotateDegree,
                      std::unique_ptr<vesk::Texture>& texture);
  // Uploads a picture's rows, as they decode, into the target `makeTarget` makes
  // meanwhile (null: not made, logged); false, logged, unless every one of its h rows
  // arrived.
  bool StreamSourceFile(std::span<const uint8_t> bytes, const std::string& path, const vesk::DecodeLimits& limits,
                        int h, const std::function<vesk::RenderTexture*()>& makeTarget);
  // A decoded picture: uploaded straight into the working image when it is taken as it
  // is, otherwise handed back as `texture` to be turned or scaled down like any other.
  bool TakeDecodedPicture(vesk::Image& picture, int32_t maxSize, int32_t rotateDegree,
                          std::unique_ptr<vesk::Texture>& texture);
  // The working image at w x h, made or resized in place; false, logged, without memory.
  bool MakeWorkingImage(int w, int h);
  // A new picture is in the working image (or going up into it): the storage of the face
  // detection's copy and of the targets the component makes while preparing it is made
  // beside the main thread meanwhile.
  void ReserveForNewPicture();
  // Fits the canvas to the new working image of `size`, taken from a `sourceSize` picture.
  void WorkingImageTaken(vesk::Vector2 size, vesk::Vector2Int sourceSize);

  EditSceneParts& parts_;
  std::unique_ptr<vesk::RenderTexture> currentTexture_;
  vesk::Vector2Int orgTextureSize_;
};

// Frees a render target the way the scene's owner does before dropping it: released and
// shrunk first, so no GPU memory outlives the call even if something still refers to it.
void DestroyRenderTarget(std::unique_ptr<vesk::RenderTexture>& target);

}  // namespace VeskEditEngine::Message
