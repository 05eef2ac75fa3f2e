/*
 * Reads a makeup package from zip bytes into plain data, without touching the GPU. Read indexes
 * the entries, parses the JSON description, builds the node tree recursively and then decodes each
 * PNG that a material names. The helpers check types, counts and ranges as they go and leave by
 * throwing Refused, which ReadMakeupPackage turns into an error text. A package is therefore
 * accepted or refused as a whole; no partial data comes out.
 */
#include "makeup/makeup_package.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <algorithm>
#include <set>

#include "makeup/makeup_shaders.h"
#include "platform/io/image_codec.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using Json = nlohmann::json;

// Refusals are thrown inside the reader and caught once at its boundary.
struct Refused {
  std::string reason;
};
// Being noreturn, it lets callers use a pointer right after checking it, without an else branch.
[[noreturn]] void Refuse(std::string reason) { throw Refused{std::move(reason)}; }

// Accepts 2 to 64 characters, an underscore first and then letters, digits or underscores:
// "_MaskTex" passes, "MaskTex" and "_" do not.
bool IsPropertyName(const std::string& name) {
  if (name.size() < 2 || name.size() > 64 || name[0] != '_') return false;
  for (char c : name) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, which a
    // plain char can hold for bytes above 127.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  return true;
}

float Number(const Json& j, const std::string& what) {
  if (!j.is_number()) Refuse(what + " is not a number");
  const double v = j.get<double>();
  // Checked as a double, before narrowing to float: 1000000 passes and 1000001 is refused.
  if (!std::isfinite(v) || std::abs(v) > 1e6) Refuse(what + " is out of range");
  return float(v);
}

std::vector<float> Numbers(const Json& j, size_t count, const std::string& what) {
  if (!j.is_array() || j.size() != count) Refuse(what + " needs " + std::to_string(count) + " numbers");
  std::vector<float> out;
  for (const Json& v : j) out.push_back(Number(v, what));
  return out;
}

const Json* Member(const Json& object, const char* key) {
  const auto it = object.find(key);
  // The pointer leads into the parsed document, so it is good only while Read keeps root alive.
  return it == object.end() ? nullptr : &*it;
}

// The members of a property table as (name, value) pairs, names checked.
std::vector<std::pair<std::string, const Json*>> Properties(const Json& material, const char* kind,
                                                            const MakeupPackageLimits& limits) {
  std::vector<std::pair<std::string, const Json*>> out;
  const Json* table = Member(material, kind);
  // A missing table means no properties of that kind, which is allowed.
  if (table == nullptr) return out;
  if (!table->is_object()) Refuse(std::string("\"") + kind + "\" is not an object");
  if (int(table->size()) > limits.maxPropertiesPerKind) Refuse(std::string("too many ") + kind);
  for (auto it = table->begin(); it != table->end(); ++it) {
    if (!IsPropertyName(it.key())) Refuse("property name \"" + it.key() + "\" is not allowed");
    out.emplace_back(it.key(), &it.value());
  }
  return out;
}

PackageMaterial ReadMaterial(const Json& j, const MakeupPackageLimits& limits) {
  if (!j.is_object()) Refuse("a material is not an object");
  PackageMaterial m;
  const Json* shader = Member(j, "shader");
  if (shader == nullptr || !shader->is_string()) Refuse("a material names no shader");
  m.shader = shader->get<std::string>();
  // Packages carry data only: the shader must be one of the engine's own.
  if (!IsMakeupShader(m.shader)) Refuse("unknown shader \"" + m.shader + "\"");

  // A texture is either a plain string such as "lip.png" or an object such as {"entry": "lip.png",
  // "offset": [0.25, 0]}. Without an offset, the default of PackageTexture stays.
  for (const auto& [name, value] : Properties(j, "textures", limits)) {
    PackageTexture t;
    if (value->is_string()) {
      t.entry = value->get<std::string>();
    } else if (value->is_object() && Member(*value, "entry") && Member(*value, "entry")->is_string()) {
      t.entry = Member(*value, "entry")->get<std::string>();
      if (const Json* offset = Member(*value, "offset")) {
        const auto o = Numbers(*offset, 2, name + " offset");
        t.offset = {o[0], o[1]};
      }
    } else {
      Refuse("texture " + name + " names no entry");
    }
    m.textures.emplace_back(name, std::move(t));
  }
  for (const auto& [name, value] : Properties(j, "floats", limits)) m.floats.emplace_back(name, Number(*value, name));
  for (const auto& [name, value] : Properties(j, "ints", limits)) {
    // The JSON value 3 passes, while 3.0 counts as floating point and is refused. The range is
    // then checked on 64 bits, so the later cast to int cuts nothing off.
    if (!value->is_number_integer()) Refuse(name + " is not an integer");
    const int64_t v = value->get<int64_t>();
    if (v < -1000000 || v > 1000000) Refuse(name + " is out of range");
    m.ints.emplace_back(name, int(v));
  }
  for (const auto& [name, value] : Properties(j, "colors", limits)) {
    const auto c = Numbers(*value, 4, name);
    m.colors.emplace_back(name, vesk::Vector4{c[0], c[1], c[2], c[3]});
  }
  return m;
}

MakeupItemConfig ReadConfig(const Json& j) {
  if (!j.is_object()) Refuse("MakeupItemConfig is not an object");
  // Missing members keep their defaults: a FullSize of 1 by 1 and a crop that covers all of it.
  MakeupItemConfig c;
  if (const Json* full = Member(j, "FullSize")) {
    const auto v = Numbers(*full, 2, "FullSize");
    if (!(v[0] > 0 && v[1] > 0)) Refuse("FullSize must be positive");
    c.FullSize = {v[0], v[1]};
  }
  if (const Json* crop = Member(j, "CropOffset")) {
    const auto v = Numbers(*crop, 4, "CropOffset");
    // Only the width and height must be positive; the corner in the first two numbers may be zero
    // or negative.
    if (!(v[2] > 0 && v[3] > 0)) Refuse("CropOffset width and height must be positive");
    c.CropOffset = {v[0], v[1], v[2], v[3]};
  }
  return c;
}

PackageNode ReadNode(const Json& j, int depth, int& nodes, const MakeupPackageLimits& limits) {
  if (!j.is_object()) Refuse("a scene object is not an object");
  // The root has depth 0, so a maxDepth of 2 allows children and grandchildren. Depth is counted
  // per branch, while nodes is one counter shared by the whole tree, so it also stops a tree that
  // is shallow but very wide.
  if (depth > limits.maxDepth) Refuse("scene objects nest too deep");
  if (++nodes > limits.maxNodes) Refuse("too many scene objects");
  PackageNode node;
  const Json* name = Member(j, "name");
  if (name == nullptr || !name->is_string() || name->get<std::string>().size() > 128) {
    Refuse("a scene object has no name");
  }
  node.name = name->get<std::string>();
  if (const Json* config = Member(j, "MakeupItemConfig")) node.config = ReadConfig(*config);
  if (const Json* material = Member(j, "material")) node.material = ReadMaterial(*material, limits);
  if (const Json* children = Member(j, "children")) {
    if (!children->is_array()) Refuse("\"children\" is not an array");
    for (const Json& child : *children) node.children.push_back(ReadNode(child, depth + 1, nodes, limits));
  }
  return node;
}

// The set keeps one copy of each name, so a picture used by several layers is decoded once and
// charged once against the pixel budget.
void CollectTextures(const PackageNode& node, std::set<std::string>& entries) {
  if (node.material) {
    for (const auto& [name, t] : node.material->textures) entries.insert(t.entry);
  }
  for (const PackageNode& child : node.children) CollectTextures(child, entries);
}

MakeupPackageData Read(std::span<const uint8_t> zip, const MakeupPackageLimits& limits) {
  std::string zipError;
  auto entries = vesk::ReadZipEntries(zip, limits.zip, zipError);
  if (!entries) Refuse(zipError);
  std::map<std::string, const vesk::ZipEntry*> byName;
  // If two entries share a name, the later one wins. The map points into entries, which has to
  // outlive it.
  for (const vesk::ZipEntry& e : *entries) byName[e.name] = &e;

  const auto description = byName.find(kMakeupPackageDescription);
  if (description == byName.end()) Refuse(std::string("no ") + kMakeupPackageDescription);
  const std::vector<uint8_t>& text = description->second->bytes;
  if (text.size() > limits.maxDescriptionBytes) Refuse("the description is too large");
  // With exceptions turned off, bad JSON gives a discarded value, which the next check refuses.
  const Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (root.is_discarded() || !root.is_object()) Refuse("the description is not a JSON object");
  const Json* version = Member(root, "version");
  if (version == nullptr || !version->is_number_integer() || version->get<int64_t>() != kMakeupPackageVersion) {
    Refuse("unsupported package version");
  }
  const Json* object = Member(root, "object");
  if (object == nullptr) Refuse("the description has no makeup object");

  MakeupPackageData data;
  int nodes = 0;
  // The tree is read in full before the first image is decoded, so a bad description is refused
  // without that cost.
  data.object = ReadNode(*object, 0, nodes, limits);

  std::set<std::string> textures;
  CollectTextures(data.object, textures);
  // With a total of 1,000,000 pixels, a first image of 600 by 500 leaves 700,000. The next image
  // is held to that or to the per-image limit, whichever is smaller.
  int64_t pixelsLeft = limits.maxTotalTexturePixels;
  for (const std::string& entry : textures) {
    const auto it = byName.find(entry);
    if (it == byName.end()) Refuse("texture entry \"" + entry + "\" is missing");
    const std::vector<uint8_t>& bytes = it->second->bytes;
    if (vesk::DetectImageFormat(bytes) != vesk::ImageFormat::Png) Refuse("texture \"" + entry + "\" is not a PNG");
    // Each decode is bounded by what the package has left, before it allocates.
    const vesk::DecodeLimits decode{limits.textureMaxDimension, std::min(limits.textureMaxPixels, pixelsLeft),
                                    limits.zip.maxEntryBytes};
    auto image = vesk::DecodeImage(bytes, decode, entry);
    if (!image) Refuse("texture \"" + entry + "\" does not decode within the limits");
    // Widened before multiplying, so the product is computed in 64 bits.
    pixelsLeft -= int64_t(image->width) * image->height;
    data.images.emplace(entry, std::move(*image));
  }
  return data;
}

}  // namespace

std::optional<MakeupPackageData> ReadMakeupPackage(std::span<const uint8_t> zip, std::string& error,
                                                   const MakeupPackageLimits& limits) {
  // The error text is set only when nothing is returned. Refused does not derive from
  // std::exception, so it needs a catch of its own.
  try {
    return Read(zip, limits);
  } catch (const Refused& r) {
    error = r.reason;
  } catch (const std::exception& e) {  // allocation failures and the like
    error = e.what();
  }
  return std::nullopt;
}

}  // namespace VeskEditEngine::IDPhoto
