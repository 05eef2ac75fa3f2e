#pragma once

#include <memory>

namespace vesk {
class CommandBuffer;
class Material;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The small bilateral copy with the face mask's skin weight in its alpha, at the copy's
// size, so a shader gets a tap's colour and weight from one fetch. Recorded with the
// stage that reads it, so it always matches the mask and the copy it is given.
class SkinWeightedCopy {
 public:
  static constexpr const char* kShaderName = "VeskEditEngine/IDPhoto/Shader/SkinWeight";

  SkinWeightedCopy();
  ~SkinWeightedCopy();

  // Records the copy of `bilateral` weighted by `faceMask`; null when either is missing
  // or the copy cannot be made.
  vesk::Texture* Record(vesk::CommandBuffer& commands, vesk::Texture* bilateral, vesk::Texture* faceMask);
  void Release();

 private:
  std::unique_ptr<vesk::Material> material_;
  std::unique_ptr<vesk::RenderTexture> target_;
};

}  // namespace VeskEditEngine::IDPhoto
