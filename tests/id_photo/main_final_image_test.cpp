// IDPhotoMain: the final image request, its PNG / JPEG file and alpha, and the preview.
#include <gtest/gtest.h>

#include <filesystem>

#include "algorithms/parse_error.h"
#include "id_photo/id_photo_soft_skin.h"
#include "main_test_fixture.h"
#include "platform/graphics/command_buffer.h"
#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/io/image_file.h"
#include "support/log_capture.h"

namespace idphoto_test {
namespace {

using VeskEditEngine::Common::ParseError;

// Left half person (white), right half background (black).
vesk::Image HalfMask(int width, int height) {
  // Every byte starts at 255, so the left half is already white and the alpha opaque; the loops
  // only have to clear the colour bytes of the right half.
  vesk::Image mask{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 255)};
  for (int y = 0; y < height; ++y) {
    // At the 128 used below, columns 64 to 127 turn black; an odd width would give its middle
    // column to the background.
    for (int x = width / 2; x < width; ++x) {
      uint8_t* p = mask.pixel(x, y);
      p[0] = p[1] = p[2] = 0;
    }
  }
  return mask;
}

class IDPhotoFinalImageTest : public ComponentFixture {
 protected:
  // Prepare has to come first: a mask handed over without a prepared pipeline is ignored.
  void PrepareWithMask() {
    Prepare(SyntheticPortrait());
    const std::string maskPath = OutputPath("mask.png");
    ASSERT_TRUE(vesk::ImageFile::WritePng(maskPath, HalfMask(128, 128)));
    main->SetBackgroundMaskTexture(maskPath, 128, 128, 0);
    // Without a mask the saved PNG would be opaque everywhere. A fatal assertion in a helper only
    // leaves the helper, so the calling test still runs on after a failure here.
    ASSERT_NE(main->ChainTexture(ChainImage::PersonMask), nullptr);
  }

  // True if at least one logged answer has this path and result. It does not show that the answer
  // came only once; a test that cares counts the calls as well.
  bool SavedWith(const std::string& path, bool success) const {
    for (const auto& call : HostCalls("onEditImagedSavedSuccess")) {
      // The size is tested first, so that an answer with fewer arguments is passed over instead of
      // being indexed out of range.
      if (call.args.size() == 2 && call.args[0] == vesk::HostValue(path) && call.args[1] == vesk::HostValue(success)) {
        return true;
      }
    }
    return false;
  }
};

struct SaveCase {
  const char* fileName;
  vesk::ImageFormat format;
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.fileName; }
};

class FinalImageFormats : public IDPhotoFinalImageTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(FinalImageFormats, AreChosenByTheExtensionInAnyCase) {
  PrepareWithMask();
  const vesk::Image picture = ReadTarget(*source);
  const std::string path = OutputPath(GetParam().fileName);
  // Seven fields split at "#": path, skin entries, makeup, reshaping, background, sticker and a
  // last number. Strength 0 leaves the skin as it is, so the person half can be compared with the
  // source directly.
  main->RequestFinalTexture(path + "#mopi,0###1,0000FF,0000FF##0", false);
  // Recorded at once, read back at the end of the frame that ran it, written on the worker.
  EXPECT_FALSE(main->recordedCommands()->empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  ASSERT_TRUE(SavedWith(path, true));
  // The recording made for the save is gone once the answer has arrived, so later frames do not
  // run it again.
  EXPECT_TRUE(main->recordedCommands()->empty());

  const auto bytes = vesk::FileSystem::ReadFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(vesk::DetectImageFormat(*bytes), GetParam().format);
  const auto image = vesk::ImageFile::Read(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, kPortraitSize);
  ASSERT_EQ(image->height, kPortraitSize);
  vesk::test::WriteForReview(std::string("idphoto_main_final_") + GetParam().fileName, *image);

  // Far from the person: the blue background; in the person half the picture itself.
  const uint8_t* background = image->pixel(kPortraitSize - 8, kPortraitSize / 2);
  EXPECT_NEAR(background[0], 0, 3);
  EXPECT_NEAR(background[2], 255, 3);
  const bool png = GetParam().format == vesk::ImageFormat::Png;
  // The PNG takes its alpha from the mask but still stores the blue underneath. JPEG has no alpha
  // channel, so it reads back as 255.
  EXPECT_EQ(background[3], png ? 0 : 255);
  const uint8_t* person = image->pixel(8, kPortraitSize / 2);
  const uint8_t* original = picture.pixel(8, kPortraitSize / 2);
  EXPECT_EQ(person[3], 255);
  // JPEG is lossy and gets 8 levels of tolerance; PNG is lossless, so 1 level only covers rounding
  // in the chain.
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(person[c], original[c], png ? 1 : 8) << "channel " << c;
}

// The last name shows that only the final extension counts: "final.png.jpg" becomes a JPEG.
INSTANTIATE_TEST_SUITE_P(Extensions, FinalImageFormats,
                         testing::Values(SaveCase{"final.png", vesk::ImageFormat::Png},
                                         SaveCase{"final.jpg", vesk::ImageFormat::Jpeg},
                                         SaveCase{"final.PNG", vesk::ImageFormat::Png},
                                         SaveCase{"final.Png", vesk::ImageFormat::Png},
                                         SaveCase{"final.png.jpg", vesk::ImageFormat::Jpeg}));

TEST_F(IDPhotoFinalImageTest, WithoutAPersonMaskThePngIsOpaque) {
  Prepare(SyntheticPortrait());
  const std::string path = OutputPath("opaque.png");
  // Six "#" give the same seven fields with everything between the path and the last number empty.
  main->RequestFinalTexture(path + "######0", false);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  const auto image = vesk::ImageFile::Read(path);
  ASSERT_TRUE(image);
  // Alpha is each fourth byte, starting at index 3, so i / 4 is the pixel number. ASSERT stops at
  // the first bad pixel instead of reporting thousands.
  for (size_t i = 3; i < image->rgba.size(); i += 4) ASSERT_EQ(image->rgba[i], 255) << "pixel " << i / 4;
}

TEST_F(IDPhotoFinalImageTest, CurrentTextureIsSavedAsLastRenderedAndStrengthsAreCleared) {
  PrepareWithMask();
  main->SetRenderingParams("mopi,0.6###1,00FF00,00FF00");
  Frames(2);
  // Read before the request, because saving clears the strengths.
  const vesk::Image shown = ReadChain(ChainImage::Output);
  const std::string path = OutputPath("current.png");
  // With true as the second argument the text is the path alone, without parameter fields.
  main->RequestFinalTexture(path, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  ASSERT_TRUE(SavedWith(path, true));
  EXPECT_TRUE(main->recordedCommands()->empty());
  // The strength is back from 0.6 to 0, yet the file compared below must still hold the picture
  // rendered at 0.6.
  EXPECT_FLOAT_EQ(main->stages().SoftSkin->SoftSkinMaterial->GetFloat("_LinerOpacity"), 0);

  auto saved = vesk::ImageFile::Read(path);
  ASSERT_TRUE(saved);
  for (size_t i = 3; i < saved->rgba.size(); i += 4) saved->rgba[i] = 255;  // compare colour only
  EXPECT_EQ(Compare(*saved, shown).max, 0);

  // The preview renders again from the parameters it is given.
  main->ResetToPreviewTexture("mopi,0.2###1,00FF00,00FF00##0");
  // The preview text has the request's layout without the path; its 0.2 replaces the cleared 0.
  EXPECT_FLOAT_EQ(main->stages().SoftSkin->SoftSkinMaterial->GetFloat("_LinerOpacity"), 0.2f);
  EXPECT_FALSE(main->recordedCommands()->empty());
  EXPECT_FALSE(main->brushMaskShown());
}

// The output holds nothing of use until the chain first draws it: a save before any
// render holds the corrected source, as the canvas shows it.
TEST_F(IDPhotoFinalImageTest, BeforeAnyRenderTheCurrentTextureIsTheCorrectedSource) {
  Prepare(SyntheticPortrait());
  EXPECT_EQ(main->displayMaterial()->mainTexture(), source.get());
  // Prepare corrects the source in place, so it is read afterwards to get the corrected picture.
  const vesk::Image corrected = ReadTarget(*source);
  const std::string path = OutputPath("unrendered.png");
  main->RequestFinalTexture(path, true);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  ASSERT_TRUE(SavedWith(path, true));
  auto saved = vesk::ImageFile::Read(path);
  ASSERT_TRUE(saved);
  EXPECT_EQ(Compare(*saved, corrected).max, 0);
}

TEST_F(IDPhotoFinalImageTest, UnwritablePathReportsFailure) {
  Prepare(SyntheticPortrait());
  const std::string path = OutputPath("no/such/folder/final.png");
  vesk::test::LogCapture log;
  // The request is well formed and does not throw; the failure only appears when the file is
  // written, and reaches the host as an answer of false.
  main->RequestFinalTexture(path + "######0", false);
  ASSERT_TRUE(FramesUntil("onEditImagedSavedSuccess"));
  EXPECT_TRUE(SavedWith(path, false));
  EXPECT_FALSE(log.contains("纹理存储成功"));
}

TEST_F(IDPhotoFinalImageTest, MalformedRequestsStopBeforeRenderingAndAreAnsweredFalse) {
  Prepare(SyntheticPortrait());
  struct Case {
    std::string args, path;
  };
  const std::string dir = OutputPath("");
  // In order: no parameters at all, six fields instead of seven, a background mode with one colour
  // instead of two, and a sticker entry with too few values. The path answered is the text before
  // the first "#", which is why the last case reports only "a".
  const Case cases[] = {{"final.png", "final.png"},
                        {"final.png#mopi,1####", "final.png"},
                        {"final.png####1,00FF00##0", "final.png"},
                        {"final.png#####sticker.png,0.5,0.5#0", "final.png"},
                        // A "#" inside the path: the rest no longer parses as the parameters.
                        {dir + "a#b.png#######0", dir + "a"}};
  for (const Case& c : cases) {
    // Cleared for each case, so that the count of one below belongs to this request alone.
    host.ClearLog();
    EXPECT_THROW(main->RequestFinalTexture(c.args, false), ParseError) << c.args;
    EXPECT_TRUE(main->recordedCommands()->empty()) << c.args;
    EXPECT_TRUE(SavedWith(c.path, false)) << c.args;
    EXPECT_EQ(HostCalls("onEditImagedSavedSuccess").size(), 1u) << c.args;
  }
  // These frames give a late second answer to the last request time to show up; the count must
  // stay at one.
  Frames(2);
  EXPECT_EQ(HostCalls("onEditImagedSavedSuccess").size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
}  // namespace idphoto_test
