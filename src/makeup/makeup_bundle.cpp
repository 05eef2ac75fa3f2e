/*
 * Uploads a decoded package to the GPU and builds the object tree that the makeup items read.
 * Upload walks the package nodes through Build, which makes a material where a node has one and
 * asks Texture for its images. The bundle owns the textures and materials, while the tree holds
 * plain pointers to the materials and is usable only as long as the bundle lives.
 */
#include "makeup/makeup_bundle.h"

#include <map>

#include "platform/graphics/material.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::IDPhoto {

const MakeupObject* MakeupObject::Child(std::string_view childName) const {
  for (const MakeupObject& c : children) {
    if (c.name == childName) return &c;
  }
  return nullptr;
}

// Defined here because the header only forward-declares the material and texture types, which must
// be complete for the owning pointers to delete them.
MakeupBundle::~MakeupBundle() = default;

std::unique_ptr<MakeupBundle> MakeupBundle::Upload(const MakeupPackageData& data, std::string& error) {
  std::unique_ptr<MakeupBundle> bundle(new MakeupBundle());
  // On failure the partly built bundle is destroyed on return, along with whatever was already
  // uploaded.
  if (!bundle->Build(data.object, data, bundle->object_, error)) return nullptr;
  return bundle;
}

vesk::Texture2D* MakeupBundle::Texture(const std::string& entry, const MakeupPackageData& data, std::string& error) {
  // Layers that name the same entry (the two pupil lenses) share one upload.
  if (const auto it = byEntry_.find(entry); it != byEntry_.end()) return it->second;
  // The lookup throws for an entry without an image; ReadMakeupPackage stores one for each entry
  // that a material names.
  const vesk::Image& image = data.images.at(entry);
  auto texture = std::make_unique<vesk::Texture2D>(image.width, image.height);
  if (!texture->LoadRawTextureData(image.rgba)) {
    error = "texture \"" + entry + "\" cannot be made";
    return nullptr;
  }
  texture->Apply();
  vesk::Texture2D* made = texture.get();
  textures_.push_back(std::move(texture));
  byEntry_[entry] = made;
  return made;
}

bool MakeupBundle::Build(const PackageNode& node, const MakeupPackageData& data, MakeupObject& out,
                         std::string& error) {
  out.name = node.name;
  out.config = node.config;
  if (node.material) {
    const PackageMaterial& pm = *node.material;
    auto shader = vesk::Shader::Find(pm.shader);
    if (!shader) {
      error = "shader \"" + pm.shader + "\" is not available";
      return false;
    }
    auto material = std::make_unique<vesk::Material>(shader);
    material->name = pm.shader;
    for (const auto& [name, ref] : pm.textures) {
      vesk::Texture2D* texture = Texture(ref.entry, data, error);
      if (texture == nullptr) return false;
      material->SetTexture(name, texture);
      material->SetTextureOffset(name, ref.offset);
    }
    for (const auto& [name, v] : pm.floats) material->SetFloat(name, v);
    for (const auto& [name, v] : pm.ints) material->SetInt(name, v);
    for (const auto& [name, v] : pm.colors) material->SetVector(name, v);
    out.sharedMaterial = material.get();
    materials_.push_back(std::move(material));
  }
  // Sized once before the recursion, so references into the vector stay valid while each child is
  // filled.
  out.children.resize(node.children.size());
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (!Build(node.children[i], data, out.children[i], error)) return false;
  }
  return true;
}

}  // namespace VeskEditEngine::IDPhoto
