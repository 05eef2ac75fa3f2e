// The brush parameter text and the brush's image files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "algorithms/parse_error.h"
#include "brush/brush_resource_manager.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image_file.h"
#include "support/gl_test_context.h"

namespace brush_test {
namespace {

using VeskEditEngine::Brush::BrushResourceManager;
using VeskEditEngine::Brush::BrushSourceItem;
using VeskEditEngine::Brush::BrushType;
using VeskEditEngine::Brush::KalBrushSizeCalculateMode;
using VeskEditEngine::Common::VeskEditBlendMode;

// Runs the text through the shared manager. The result is null for an empty text and a malformed
// number throws ParseError, so a caller checks the pointer before using it.
std::unique_ptr<BrushSourceItem> Parse(std::string_view text) {
  return BrushResourceManager::Instance().GetBrushSourceWithBrushPara(text);
}

// One text carries every entry, parted by | with key and value parted by =. The values were picked
// to be told apart from the defaults checked in the next test, such as enableRotate=0 where the
// default is true.
TEST(BrushParametersTest, EveryKeySetsItsField) {
  const auto item = Parse(
      "brushSourceType=106|brushBlendMode=2|brushSizeCalculateMode=1|brushColor=ff000080|"
      "brushDefaultEffectIntensity=0.6|resourceFolderPath=/a/b|resourceChildPath=x.png, y.png|"
      "resourceChildBlendMode=1,3|sourceID=s-1|brushDisplaySizeRatio=1.5|brushSizeRatio=0.5|"
      "paintIntervalRatio=0.1|autoAdjustPaintInterval=1|enableRandomSpriteIndex=1|enableRotate=0");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->BrushSourceType, BrushType::Kal_Sprite);
  EXPECT_EQ(item->BrushBlendMode, VeskEditBlendMode::Multiply);
  EXPECT_EQ(item->BrushSizeCalculateMode, KalBrushSizeCalculateMode::BaseWidth);
  EXPECT_FLOAT_EQ(item->BrushColor.r, 1);
  EXPECT_FLOAT_EQ(item->BrushColor.g, 0);
  // The last two hex digits are the alpha: 80 is 128, and 128 / 255 is about 0.502. The tolerance
  // of 1e-6 is tight enough to reject a plain 0.5.
  EXPECT_NEAR(item->BrushColor.a, 128 / 255.0f, 1e-6);
  EXPECT_FLOAT_EQ(item->BrushDefaultEffectIntensity, 0.6f);
  // The key of an item read from text is its resource folder path.
  EXPECT_EQ(item->Key(), "/a/b");
  EXPECT_EQ(item->ResourceChildPath, (std::vector<std::string>{"x.png", " y.png"}));  // not trimmed
  // The modes are still text at this point. They turn into VeskEditBlendMode values in
  // SourceTextureBlendMode, which the image tests below read after SourceTexture().
  EXPECT_EQ(item->ResourceChildBlendMode, (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(item->sourceID, "s-1");
  EXPECT_FLOAT_EQ(item->BrushDisplaySizeRatio, 1.5f);
  EXPECT_FLOAT_EQ(item->BrushSizeRatio, 0.5f);
  EXPECT_FLOAT_EQ(item->PaintIntervalRatio, 0.1f);
  EXPECT_TRUE(item->AutoAdjustPaintInterval);
  EXPECT_TRUE(item->EnableRandomSpriteIndex);
  EXPECT_FALSE(item->EnableRotate);
}

TEST(BrushParametersTest, SkippedEntriesAndDefaults) {
  struct Case {
    const char* text;
    const char* why;
    std::function<void(const BrushSourceItem&)> check;
  };
  // Each row parses a text of its own, so no row depends on another. In the last row every entry
  // is skipped: the size ratio stays at 1 although one entry with a differently cased key says 3,
  // and an item still comes back.
  const Case cases[] = {
      {"brushSourceType=104|brushDefaultEffectIntensity=0.6", "mosaic: the rest at its defaults",
       [](const BrushSourceItem& i) {
         EXPECT_EQ(i.BrushSourceType, BrushType::Kal_MosaicClassic);
         EXPECT_FLOAT_EQ(i.BrushDefaultEffectIntensity, 0.6f);
         // With channels no greater than 1, a sum of 4 is reached only when all four are 1, so
         // this one line checks for opaque white.
         EXPECT_FLOAT_EQ(i.BrushColor.r + i.BrushColor.g + i.BrushColor.b + i.BrushColor.a, 4);
         EXPECT_FLOAT_EQ(i.PaintIntervalRatio, 0.25f);
         EXPECT_TRUE(i.EnableRotate);
       }},
      {"enableRotate=2", "only 1 is true", [](const BrushSourceItem& i) { EXPECT_FALSE(i.EnableRotate); }},
      {"enableRotate=0|enableRotate=1", "the later entry wins",
       [](const BrushSourceItem& i) { EXPECT_TRUE(i.EnableRotate); }},
      {"brushColor=", "empty value skipped", [](const BrushSourceItem& i) { EXPECT_FLOAT_EQ(i.BrushColor.g, 1); }},
      {"sourceID=a=b", "a value ends at the next =", [](const BrushSourceItem& i) { EXPECT_EQ(i.sourceID, "a"); }},
      {"=5|brushSizeRatio|BrushSizeRatio=3|||nonsense=1", "no key, no value, wrong case, empty, unknown",
       [](const BrushSourceItem& i) { EXPECT_FLOAT_EQ(i.BrushSizeRatio, 1); }},
  };
  for (const Case& c : cases) {
    // The check functions don't know which row they belong to, so the trace adds the reason to
    // their failure messages.
    SCOPED_TRACE(c.why);
    const auto item = Parse(c.text);
    ASSERT_TRUE(item);
    c.check(*item);
  }
  // Only the text without any content gives null. A text whose entries are all skipped gives an
  // item with defaults, as the last row above shows.
  EXPECT_EQ(Parse(""), nullptr);
}

TEST(BrushParametersTest, MalformedNumbersAbandonTheWholeText) {
  // One bad value costs the whole item, even after a good entry: brushSourceType=1 is not kept
  // when the colour behind it fails. Flags are read as numbers too, so yes throws where 2 merely
  // means false. The last text is all digits but lies beyond the 32-bit limit of 2147483647.
  for (const char* text : {"brushSourceType=abc", "brushSizeRatio=1,5.5.", "enableRotate=yes",
                           "brushSourceType=1|brushColor=zz0000", "brushDefaultEffectIntensity=0.5x",
                           "brushBlendMode=99999999999"}) {
    EXPECT_THROW(Parse(text), VeskEditEngine::Common::ParseError) << text;
  }
}

// Gives each test a folder with two readable images, a.png and c.png, and a broken.png that can't
// be decoded. The GL base is needed because reading an item's images creates textures.
class BrushImagesTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder. An
    // id can come round again, so anything left under that name is removed before the folder is
    // filled.
    folder = (std::filesystem::temp_directory_path() / ("vesk_brush_images_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    vesk::Image image;
    image.width = 4, image.height = 2;
    // 4 x 2 pixels of 4 bytes each make 32 bytes.
    image.rgba.assign(32, 200);
    for (const char* name : {"a.png", "c.png"}) ASSERT_TRUE(vesk::ImageFile::WritePng(folder + "/" + name, image));
    std::ofstream(folder + "/broken.png") << "not a picture";
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::string folder;
};

TEST_F(BrushImagesTest, MissingOrBrokenFilesAreSkippedWithTheirBlendMode) {
  const auto one = Parse("resourceFolderPath=" + folder + "|resourceChildPath=a.png,c.png|resourceChildBlendMode=2");
  // SourceTexture() does the loading and fills SourceTextureBlendMode along the way, so it has to
  // be called before the modes are read.
  ASSERT_EQ(one->SourceTexture().size(), 2u);
  // Two images with one mode given leave one mode: the list is not padded to the number of images,
  // so an index valid for the textures may be past the end here.
  EXPECT_EQ(one->SourceTextureBlendMode, std::vector<VeskEditBlendMode>{VeskEditBlendMode::Multiply});
  EXPECT_EQ(one->SourceTexture()[0]->width(), 4);

  const auto gaps = Parse("resourceFolderPath=" + folder +
                          "|resourceChildPath=a.png,b.png,broken.png,c.png|resourceChildBlendMode=1,2,3,4");
  // b.png doesn't exist and broken.png doesn't decode, so modes 2 and 3 go with them. Modes 1 and
  // 4 remain as Screen and HardLight, which keeps each mode at the index of its image.
  ASSERT_EQ(gaps->SourceTexture().size(), 2u);
  EXPECT_EQ(gaps->SourceTextureBlendMode, (std::vector<VeskEditBlendMode>{VeskEditBlendMode::Screen,
                                                                         VeskEditBlendMode::HardLight}));
  // Loaded once: a second read gives the same images.
  const vesk::Texture2D* first = gaps->SourceTexture()[0].get();
  EXPECT_EQ(gaps->SourceTexture()[0].get(), first);

  // Cleanup clears the key along with the textures, and the read after it does not bring the
  // images back.
  gaps->Cleanup();
  EXPECT_TRUE(gaps->SourceTexture().empty());
  EXPECT_EQ(gaps->Key(), "");

  // Nothing loads: empty, and tried again next time.
  const auto none = Parse("resourceFolderPath=" + folder + "|resourceChildPath=missing.png");
  EXPECT_TRUE(none->SourceTexture().empty());
  EXPECT_TRUE(none->SourceTextureBlendMode.empty());
}

}  // namespace
}  // namespace brush_test
