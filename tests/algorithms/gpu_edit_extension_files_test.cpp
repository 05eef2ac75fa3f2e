// Pictures and bare pixel files into textures, on the real GL path.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "algorithms/edit_extension_methold.h"
#include "platform/graphics/graphics.h"
#include "platform/io/file_system.h"
#include "platform/io/image_file.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine {
namespace {

using vesk::Color32;
using vesk::Texture2D;
using vesk::Vector2Int;
using Ext = EditExtensionMethold;
namespace FileSystem = vesk::FileSystem;

// Gives each test a folder of its own. The name joins the process id and the test name, so runs
// side by side do not overwrite each other's files.
class TextureFilesTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    folder_ = (std::filesystem::temp_directory_path() /
               ("vesk-texture-files-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without its
    // folder.
    ASSERT_TRUE(FileSystem::CreateDirectories(folder_));
  }
  void TearDown() override { FileSystem::DeleteDirectory(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // A non-fatal check, since the fatal macros cannot be used in a function that returns a value.
    // The path comes back even if writing failed.
    EXPECT_TRUE(FileSystem::WriteFile(Path(name), bytes));
    return Path(name);
  }

  std::string folder_;
};

// Three by two pixels, every one different; bottom row first.
vesk::Image Picture() {
  vesk::Image image{3, 2, {}};
  for (int i = 0; i < 6; ++i) {
    // The factor keeps the largest value at 200, within a byte. Pixel 3, the first of the upper
    // row, is (120, 135, 3, 255), so a swapped row, column or channel changes the bytes.
    const uint8_t v = static_cast<uint8_t>(40 * i);
    image.rgba.insert(image.rgba.end(), {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i), 255});
  }
  return image;
}

TEST_F(TextureFilesTest, PictureFilesDecodeBottomRowFirstWithTheGivenSampling) {
  const vesk::Image picture = Picture();
  ASSERT_TRUE(vesk::ImageFile::WritePng(Path("picture.png"), picture));
  std::unique_ptr<Texture2D> texture =
      Ext::ImagePathToTexture2D(Path("picture.png"), vesk::TextureWrapMode::Repeat, vesk::FilterMode::Point);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Ext::TextureSize(*texture), (Vector2Int{3, 2}));
  EXPECT_EQ(texture->wrapMode(), vesk::TextureWrapMode::Repeat);
  EXPECT_EQ(texture->filterMode(), vesk::FilterMode::Point);
  const vesk::Image gpu = vesk::test::ReadTexture(texture->nativeTextureId(), 3, 2);
  EXPECT_EQ(gpu.rgba, picture.rgba);
  // The copy in main memory is compared as well as the uploaded one, because either could be
  // flipped on its own.
  const std::vector<uint8_t> cpu(texture->GetRawTextureData().begin(), texture->GetRawTextureData().end());
  EXPECT_EQ(cpu, picture.rgba);
}

TEST_F(TextureFilesTest, MissingOrBrokenPictureFilesGiveNothing) {
  const std::string missing = Path("missing.png");
  // The file exists and begins like a PNG, so it gets past the file check and fails in the
  // decoder.
  const std::string broken = Write("broken.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
  const struct {
    std::string path;
    const char* logged;
  } cases[] = {
      {missing, "Extension ImagePathToTexture2D , File Not Found : "},
      {"", "Extension ImagePathToTexture2D , File Not Found : "},
      {folder_, "Extension ImagePathToTexture2D , File Not Found : "},  // a folder is not a file
      {broken, nullptr},  // the decoder names what went wrong
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    vesk::test::LogCapture log;
    EXPECT_EQ(Ext::ImagePathToTexture2D(c.path, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point), nullptr);
    if (c.logged) {
      // Comparing the whole list requires exactly one message, which ends with the path that was
      // asked for.
      EXPECT_EQ(log.texts(), std::vector<std::string>{c.logged + c.path});
    } else {
      EXPECT_FALSE(log.lines().empty());
    }
  }
}

TEST_F(TextureFilesTest, RawPixelFilesMustFillTheTextureExactly) {
  std::vector<uint8_t> bytes;
  // 2 x 3 pixels of four bytes make 24 bytes with the values 0 to 230, all different.
  for (int i = 0; i < 2 * 3 * 4; ++i) bytes.push_back(static_cast<uint8_t>(i * 10));
  const std::string exact = Write("exact.raw", bytes);
  std::unique_ptr<Texture2D> texture = Ext::RawTextureDataPathToTexture2D(
      exact, {2, 3}, vesk::TextureFormat::RGBA32, vesk::TextureWrapMode::Repeat, vesk::FilterMode::Point);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Ext::TextureSize(*texture), (Vector2Int{2, 3}));
  EXPECT_EQ(texture->wrapMode(), vesk::TextureWrapMode::Repeat);
  EXPECT_EQ(vesk::test::ReadTexture(texture->nativeTextureId(), 2, 3).rgba, bytes);

  std::unique_ptr<Texture2D> single = Ext::RawTextureDataPathToTexture2D(
      exact, {6, 4}, vesk::TextureFormat::R8, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point);
  ASSERT_NE(single, nullptr);  // the same 24 bytes as one byte per pixel
  EXPECT_EQ(single->format(), vesk::TextureFormat::R8);

  const std::string empty = Write("empty.raw", {});
  const struct {
    std::string path;
    Vector2Int size;
  } refused[] = {
      {"", {2, 3}}, {Path("missing.raw"), {2, 3}}, {empty, {2, 3}},
      {exact, {2, 2}},  // longer than the texture
      {exact, {4, 4}},  // shorter than the texture
      {exact, {0, 3}}, {exact, {-2, -3}}, {exact, {1 << 30, 1 << 30}},
  };
  // Comparing byte counts is not enough on its own: -2 * -3 * 4 is 24, exactly the length of the
  // file, so the sign needs its own check. For 2^30 x 2^30 pixels the size is 2^62 bytes, which
  // would wrap to 0 in 32 bits.
  for (const auto& c : refused) {
    SCOPED_TRACE(testing::Message() << c.path << " as " << c.size.x << " x " << c.size.y);
    vesk::test::LogCapture log;
    EXPECT_EQ(Ext::RawTextureDataPathToTexture2D(c.path, c.size, vesk::TextureFormat::RGBA32,
                                                 vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point),
              nullptr);
    EXPECT_FALSE(log.lines().empty());
  }
}

TEST_F(TextureFilesTest, RestoreDrawsSavedPixelsIntoTheTarget) {
  vesk::RenderTexture target(3, 2);
  vesk::RenderTexture elsewhere(1, 1);
  // Another target is made active so that the check after the restore can tell whether the
  // caller's target was put back.
  vesk::RenderTexture::SetActive(&elsewhere);
  const vesk::Image picture = Picture();
  ASSERT_TRUE(Ext::RestoreFromSavedRowTextureData(target, Write("saved.raw", picture.rgba),
                                                  vesk::TextureFormat::RGBA32));
  EXPECT_EQ(vesk::RenderTexture::active(), &elsewhere);
  EXPECT_EQ(vesk::test::ReadTexture(target.nativeTextureId(), 3, 2).rgba, picture.rgba);

  // Missing or mis-sized files leave the target as it was.
  Ext::Clear(target, false, vesk::Color(0, 0, 0, 1));
  const std::vector<uint8_t> black = vesk::test::ReadTexture(target.nativeTextureId(), 3, 2).rgba;
  vesk::test::LogCapture log;
  EXPECT_FALSE(Ext::RestoreFromSavedRowTextureData(target, Path("missing.raw"), vesk::TextureFormat::RGBA32));
  EXPECT_FALSE(Ext::RestoreFromSavedRowTextureData(target, Write("short.raw", {1, 2, 3}), vesk::TextureFormat::RGBA32));
  EXPECT_EQ(vesk::test::ReadTexture(target.nativeTextureId(), 3, 2).rgba, black);
  EXPECT_EQ(vesk::RenderTexture::active(), &elsewhere);
  // Both targets are locals, so the active one is cleared before it goes out of scope.
  vesk::RenderTexture::SetActive(nullptr);
}

}  // namespace
}  // namespace VeskEditEngine
