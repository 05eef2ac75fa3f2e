/*
 * Reads makeup packages, zip files holding a package.json and PNG textures, and checks both the
 * data that comes out and the reason given when one is refused. Test packages are built in memory:
 * Png makes a texture, Package wraps a material's JSON text in a one-layer description, and
 * WriteZipArchive packs the entries. ReadMakeupPackage returns the data, or nothing with the
 * reason in its error argument. The bundled packages pass through the same reader, so they must
 * stay within the limits the refusal test probes.
 */
#include "makeup/makeup_package.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "makeup/id_photo_makeup_bundle_assets_control.h"
#include "platform/io/image_codec.h"
#include "platform/io/zip_archive.h"
#include "platform/resources/resources.h"

namespace {

using VeskEditEngine::IDPhoto::MakeupPackageData;
using VeskEditEngine::IDPhoto::ReadMakeupPackage;

// Every byte is 200, alpha included. The count is computed in size_t: 2000 x 2000 gives 16,000,000
// bytes before encoding.
std::vector<uint8_t> Png(int w, int h) {
  vesk::Image image{w, h, std::vector<uint8_t>(size_t(w) * h * 4, 200)};
  return vesk::EncodePng(image, 1);
}

// A one-layer package around `material` (JSON text), with the given extra entries.
std::vector<uint8_t> Package(const std::string& material, std::vector<vesk::ZipEntry> extra = {},
                             const std::string& version = "1") {
  // The material text goes in as it is, neither parsed nor escaped. A caller can therefore pass
  // broken JSON, or close the material's object early and add further keys, such as "children", to
  // the layer around it.
  const std::string json = R"({"version": )" + version +
                           R"(, "object": {"name": "p", "children": [{"name": "Mats",
      "MakeupItemConfig": {"FullSize": [3000, 4000], "CropOffset": [880, 2100, 1200, 600]},
      "children": [{"name": "layer", "material": )" +
                           material + "}]}]}}";
  // extra is the function's own copy, so adding the description does not change the caller's
  // entries.
  extra.insert(extra.begin(), {"package.json", {json.begin(), json.end()}});
  return vesk::WriteZipArchive(extra);
}

// Names lip.png but does not bring it: a test has to pass that entry along, and the
// missing-texture case is this material without it.
const std::string kLip = R"({"shader": "VeskEditEngine/Makeup/Shader/Lip",
    "textures": {"_MainTex": {"entry": "lip.png", "offset": [0.5, 0]}},
    "floats": {"_Saturate": 0.6}, "ints": {"_LipMode": 1}, "colors": {"_MakeupColor2": [0.7, 0.2, 0.3, 0.9]}})";

TEST(MakeupPackage, ReadsTheDescriptionAndDecodesItsTextures) {
  std::string error;
  const auto data = ReadMakeupPackage(Package(kLip, {{"lip.png", Png(8, 4)}, {"unused.bin", {1, 2, 3}}}), error);
  // Ends the test here on a refusal, since everything below reads through data.
  ASSERT_TRUE(data) << error;
  ASSERT_EQ(data->object.children.size(), 1u);
  const auto& mats = data->object.children[0];
  EXPECT_EQ(mats.name, "Mats");
  ASSERT_TRUE(mats.config);
  EXPECT_FLOAT_EQ(mats.config->CropOffset.y, 2100);
  const auto& m = *mats.children.at(0).material;
  EXPECT_EQ(m.shader, "VeskEditEngine/Makeup/Shader/Lip");
  EXPECT_FLOAT_EQ(m.textures.at(0).second.offset.x, 0.5f);
  EXPECT_EQ(m.ints.at(0).second, 1);
  // Only what a material names is decoded.
  ASSERT_EQ(data->images.size(), 1u);
  EXPECT_EQ(data->images.at("lip.png").width, 8);
}

TEST(MakeupPackage, EveryBundledPackageReads) {
  const std::string prefix = VeskEditEngine::IDPhoto::kBundledMakeupPackages;
  const auto packages = vesk::Resources::List(prefix);
  EXPECT_EQ(packages.size(), 27u);  // three styles of nine items
  for (const std::string& path : packages) {
    const auto bytes = vesk::Resources::Read(path);
    ASSERT_TRUE(bytes) << path;
    std::string error;
    const auto data = ReadMakeupPackage(*bytes, error);
    ASSERT_TRUE(data) << path << ": " << error;
    ASSERT_EQ(data->object.children.size(), 1u) << path;
    // A lens is drawn in two layers, so its packages carry two children under the single top one;
    // the others carry one.
    const size_t layers = path.find("_lens") != std::string::npos ? 2 : 1;
    EXPECT_EQ(data->object.children[0].children.size(), layers) << path;
  }
}

TEST(MakeupPackage, RefusesWhatIsNotPlainDataWithinBounds) {
  const auto lipPng = vesk::ZipEntry{"lip.png", Png(8, 4)};
  // Closes the material and gives the layer 40 children. With the root, Mats and the layer that
  // makes 43 objects, only four levels deep, so it is the number of objects that is refused.
  std::string manyChildren = R"({"shader": "VeskEditEngine/Makeup/Shader/Lip"}, "children": [)";
  for (int i = 0; i < 40; ++i) manyChildren += std::string(i ? "," : "") + R"({"name": "n"})";
  manyChildren += "]";
  std::string nested = R"({"name": "n"})";
  // Each round wraps the text in one more object, giving 11 nested ones. Below the root, Mats and
  // the layer that is 14 levels but also just 14 objects, so the depth limit is met and not the
  // one on their number.
  for (int i = 0; i < 10; ++i) nested = R"({"name": "n", "children": [)" + nested + "]}";
  const std::string deep = R"({"shader": "VeskEditEngine/Makeup/Shader/Lip"}, "children": [)" + nested + "]";
  const std::string jpegBytes = "\xff\xd8\xff\xe0 not really";
  // Three 2000 x 2000 textures: each allowed, together above the package's budget.
  std::vector<vesk::ZipEntry> manyPngs;
  std::string kManyTextures = R"({"shader": "VeskEditEngine/Makeup/Shader/Lip", "textures": {)";
  // Builds "_T0": "t0.png","_T1": "t1.png" and so on, with a comma before each but the first. Here
  // a texture is a bare entry name instead of an object with "entry". Together the three hold 12
  // million pixels.
  for (int i = 0; i < 3; ++i) {
    manyPngs.push_back({std::string("t").append(std::to_string(i)).append(".png"), Png(2000, 2000)});
    kManyTextures += std::string(i ? "," : "") + "\"_T" + std::to_string(i) + "\": \"t" + std::to_string(i) + ".png\"";
  }
  kManyTextures += "}}";

  // Each package is built to break one rule, and reason is a part of the message expected for it.
  // The 3000 x 1 texture has far fewer pixels than a 2000 x 2000 one, so what it exceeds is the
  // limit on a side.
  struct Case {
    const char* what;
    std::vector<uint8_t> zip;
    const char* reason;
  } cases[] = {
      {"unknown shader", Package(R"({"shader": "Hidden/Anything"})"), "unknown shader \"Hidden/Anything\""},
      {"texture not a PNG", Package(kLip, {{"lip.png", {jpegBytes.begin(), jpegBytes.end()}}}), "is not a PNG"},
      {"missing texture", Package(kLip), "\"lip.png\" is missing"},
      {"texture too large", Package(kLip, {{"lip.png", Png(3000, 1)}}), "does not decode"},
      {"textures beyond the package's pixels", Package(kManyTextures, manyPngs), "does not decode within the limits"},
      {"no description", vesk::WriteZipArchive(std::vector<vesk::ZipEntry>{lipPng}), "no package.json"},
      {"not JSON", Package("{oops", {lipPng}), "not a JSON object"},
      {"other version", Package(kLip, {lipPng}, "2"), "unsupported package version"},
      {"bad property name", Package(R"({"shader": "VeskEditEngine/Makeup/Shader/Lip", "floats": {"x y": 1}})"),
       "property name \"x y\""},
      {"number out of range", Package(R"({"shader": "VeskEditEngine/Makeup/Shader/Lip", "floats": {"_A": 1e300}})"),
       "out of range"},
      {"too many objects", Package(manyChildren), "too many scene objects"},
      {"objects nested too deep", Package(deep), "nest too deep"},
  };
  for (const Case& c : cases) {
    // A fresh string for each case, so a reason left by the one before cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(ReadMakeupPackage(c.zip, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace
