#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "makeup/makeup_item_config.h"
#include "makeup/makeup_package.h"

namespace vesk {
class Material;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// A scene object of a loaded package: what the makeup items read.
struct MakeupObject {
  std::string name;
  std::optional<MakeupItemConfig> config;
  vesk::Material* sharedMaterial = nullptr;  // the renderer's material, owned by the bundle
  std::vector<MakeupObject> children;

  const MakeupObject* Child(std::string_view childName) const;
};

// A package on the GPU: its textures and materials, and the makeup object that names them.
// Destroying it unloads everything loaded from the package; materials that took textures
// over from it then sample nothing (black), as a released texture does everywhere.
class MakeupBundle {
 public:
  // Main thread. Uploads the decoded textures and makes the materials from the engine's
  // shaders. Nothing, with the reason in `error`, when a shader cannot be had.
  static std::unique_ptr<MakeupBundle> Upload(const MakeupPackageData& data, std::string& error);
  ~MakeupBundle();

  const MakeupObject& object() const { return object_; }
  int textureCount() const { return int(textures_.size()); }

 private:
  MakeupBundle() = default;
  bool Build(const PackageNode& node, const MakeupPackageData& data, MakeupObject& out, std::string& error);
  vesk::Texture2D* Texture(const std::string& entry, const MakeupPackageData& data, std::string& error);

  std::vector<std::unique_ptr<vesk::Texture2D>> textures_;
  std::map<std::string, vesk::Texture2D*> byEntry_;
  std::vector<std::unique_ptr<vesk::Material>> materials_;
  MakeupObject object_;
};

}  // namespace VeskEditEngine::IDPhoto
