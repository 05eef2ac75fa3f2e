#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "makeup/makeup_item_config.h"
#include "platform/io/image.h"
#include "platform/io/zip_archive.h"
#include "platform/math/vector.h"

// A makeup package as read from its ZIP file, before anything reaches the GPU: the
// description (package.json) of the makeup object and the decoded PNG textures it names.
// Reading touches no GL and runs on the worker. The format is described in
// docs/makeup_packages.md.
namespace VeskEditEngine::IDPhoto {

inline constexpr const char* kMakeupPackageDescription = "package.json";
inline constexpr int kMakeupPackageVersion = 1;

// What a package may hold; anything beyond is refused before it is allocated.
struct MakeupPackageLimits {
  vesk::ZipLimits zip{};
  uint64_t maxDescriptionBytes = 256 << 10;
  int maxNodes = 32;
  int maxDepth = 4;
  int maxPropertiesPerKind = 16;
  int textureMaxDimension = 2048;
  int64_t textureMaxPixels = 4'000'000;
  // All textures of a package together: many small PNGs of flat colour would otherwise
  // decode to far more memory than their bytes suggest.
  int64_t maxTotalTexturePixels = 8'000'000;
};

struct PackageTexture {
  std::string entry;  // the PNG's entry name
  vesk::Vector2 offset{0, 0};
};

// One layer's material: a built-in shader and the values it is drawn with.
struct PackageMaterial {
  std::string shader;
  std::vector<std::pair<std::string, PackageTexture>> textures;  // "_MainTex", "_ReflectTex", ...
  std::vector<std::pair<std::string, float>> floats;
  std::vector<std::pair<std::string, int>> ints;
  std::vector<std::pair<std::string, vesk::Vector4>> colors;
};

// A scene object of the package: a name, children, and optionally the item placement and
// a renderer's material.
struct PackageNode {
  std::string name;
  std::optional<MakeupItemConfig> config;
  std::optional<PackageMaterial> material;
  std::vector<PackageNode> children;
};

struct MakeupPackageData {
  PackageNode object;                         // the makeup object
  std::map<std::string, vesk::Image> images;  // decoded textures by entry name
};

// Unzips, checks and decodes a package. Nothing, with the reason in `error`, for anything
// that breaks the format or a limit: a package is all good or refused whole.
std::optional<MakeupPackageData> ReadMakeupPackage(std::span<const uint8_t> zip, std::string& error,
                                                   const MakeupPackageLimits& limits = {});

}  // namespace VeskEditEngine::IDPhoto
