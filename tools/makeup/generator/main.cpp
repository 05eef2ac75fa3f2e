// makeup-styles: paints the bundled makeup styles on the canonical face and packs each item
// as a makeup package. Writes, under the source tree given (default: this checkout):
//   assets/makeup/packages/<style>_<item>.zip   one package per item
//   assets/makeup/styles/<style>.txt            the style text naming them
// Equal input gives equal bytes: fixed zip time stamps, sorted JSON, PNGs at one level.
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "generator/canonical_face.h"
#include "generator/face_mesh_builder.h"
#include "generator/landmark_file.h"
#include "generator/style_painter.h"
#include "makeup/makeup_package.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/io/zip_archive.h"

namespace fs = std::filesystem;
using namespace makeupstyles;

namespace {

// Returns 1 so that main can print the reason and leave with a failing exit code in one statement.
int Fail(const std::string& why) {
  std::fprintf(stderr, "makeup-styles: %s\n", why.c_str());
  return 1;
}

// Ends up in the package's file name, after the style name and an underscore. The nine types
// PaintStyle makes each have their own case; two types falling through to "item" in one style
// would write to the same zip.
std::string ItemName(MakeupType type) {
  switch (type) {
    case MakeupType::Eyebrow: return "brow";
    case MakeupType::EyeShadow: return "shadow";
    case MakeupType::Eyelash: return "lash";
    case MakeupType::Eyeline: return "liner";
    case MakeupType::EyeBall: return "lens";
    case MakeupType::Lip: return "lip";
    case MakeupType::FaceBlusher: return "blush";
    case MakeupType::FaceTArea: return "tzone";
    case MakeupType::Complexion: return "complexion";
    default: return "item";
  }
}

// Four decimals are plenty for colours and placements, and keep the description readable.
double Tidy(float v) { return std::round(double(v) * 1e4) / 1e4; }

// Element by element through the scalar overload; used for colours, whose fourth number is the
// depth.
std::vector<double> Tidy(const std::vector<float>& v) {
  std::vector<double> out;
  for (float x : v) out.push_back(Tidy(x));
  return out;
}

// Builds the material of one layer from `textures` consecutive textures, starting at
// `firstTexture`. That range must lie inside item.textures and hold at most two, one for each name
// in the table below.
nlohmann::json Layer(const PaintedItem& item, const std::string& prefix, size_t firstTexture, size_t textures) {
  nlohmann::json material;
  material["shader"] = item.shader;
  const char* names[] = {"_MainTex", "_ReflectTex"};
  for (size_t i = 0; i < textures; ++i) {
    material["textures"][names[i]] = {{"entry", prefix + item.textures[firstTexture + i].entry}};
  }
  // A key such as "floats" comes into being with its first value, so an item without floats has no
  // such key rather than an empty one.
  for (const auto& [k, v] : item.floats) material["floats"][k] = Tidy(v);
  for (const auto& [k, v] : item.ints) material["ints"][k] = v;
  for (const auto& [k, v] : item.colors) material["colors"][k] = Tidy(v);
  return material;
}

std::vector<uint8_t> Pack(const PaintedItem& item, const std::string& objectName) {
  nlohmann::json mats = {{"name", "Mats"}};
  // The lens and the complexion lookup have no place on the canvas, so their description leaves
  // out the whole MakeupItemConfig key.
  if (item.hasConfig) {
    mats["MakeupItemConfig"] = {
        {"FullSize", {Tidy(item.config.FullSize.x), Tidy(item.config.FullSize.y)}},
        {"CropOffset", {Tidy(item.config.CropOffset.x), Tidy(item.config.CropOffset.y), Tidy(item.config.CropOffset.z),
                        Tidy(item.config.CropOffset.w)}}};
  }
  // The lens has one layer per eye with the same texture; lips take their gloss pattern.
  const int layers = item.type == MakeupType::EyeBall ? 2 : 1;
  // Both lens layers name the same zip entry. The image is stored once all the same, because the
  // entries further down are made per texture, not per layer.
  for (int i = 0; i < layers; ++i) {
    mats["children"].push_back({{"name", layers == 2 ? (i == 0 ? "left" : "right") : "layer"},
                                {"material", Layer(item, "", 0, item.textures.size())}});
  }
  nlohmann::json root = {{"version", VeskEditEngine::IDPhoto::kMakeupPackageVersion},
                         {"type", int(item.type)},
                         {"object", {{"name", objectName}, {"children", {mats}}}}};
  const std::string text = root.dump(2) + "\n";
  std::vector<vesk::ZipEntry> entries;
  // The description goes in as the first entry, followed by the PNGs under the same entry names
  // that Layer wrote into the materials; the two must agree for a texture to be found.
  entries.push_back({VeskEditEngine::IDPhoto::kMakeupPackageDescription, {text.begin(), text.end()}});
  for (const ItemTexture& t : item.textures) entries.push_back({t.entry, vesk::EncodePng(t.image, 9)});
  return vesk::WriteZipArchive(entries);
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path source = argc > 1 ? fs::path(argv[1]) : fs::path(VESK_SOURCE_DIR);
  std::string error;
  const auto portrait = facemesh::ReadHostFaceFile(source / "tools/facemesh/data/portrait_landmarks.txt", error);
  if (!portrait) return Fail(error);
  // The portrait's landmarks become the canonical face first, since the mesh is built from it and
  // every style is then painted on that same pair.
  const facemesh::Landmarks canonical = facemesh::MakeCanonicalFace(facemesh::ToPixels(*portrait));
  facemesh::FaceMeshTables mesh;
  if (!facemesh::BuildFaceMesh(canonical, mesh, error)) return Fail(error);

  const fs::path packages = source / "assets/makeup/packages", styles = source / "assets/makeup/styles";
  if (!vesk::FileSystem::CreateDirectories(packages.string()) || !vesk::FileSystem::CreateDirectories(styles.string())) {
    return Fail("cannot make the asset folders");
  }
  for (const StylePalette& palette : BundledPalettes()) {
    std::string styleText;
    for (const PaintedItem& item : PaintStyle(palette, canonical, mesh)) {
      const std::string name = palette.name + "_" + ItemName(item.type);
      const std::vector<uint8_t> zip = Pack(item, name);
      // An empty archive counts as a failure, just like a failed write. The run stops there, and
      // packages written earlier stay on disk.
      if (zip.empty() || !vesk::FileSystem::WriteFile((packages / (name + ".zip")).string(), zip)) {
        return Fail("cannot write " + name + ".zip");
      }
      // Entries are joined by "|", each being the file name, a comma and the type's number, in the
      // order PaintStyle returns the items: natural_brow.zip comes first, then natural_shadow.zip.
      if (!styleText.empty()) styleText += "|";
      styleText += name + ".zip," + std::to_string(int(item.type));
    }
    // Written after the style's packages have all been written, so a run that fails on a package
    // does not write a new text naming it.
    if (!vesk::FileSystem::WriteTextFile((styles / (palette.name + ".txt")).string(), styleText + "\n")) {
      return Fail("cannot write the style " + palette.name);
    }
  }
  std::printf("wrote the bundled makeup styles under %s\n", (source / "assets/makeup").string().c_str());
  return 0;
}
