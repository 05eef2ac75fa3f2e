// Background replacement: the four modes, the person mask's soft blend, the brush mask,
// and the picture before any mask has arrived.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "bg_fixtures.h"
#include "id_photo/id_photo_change_background.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/io/image_file.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using test::ReadBack;
using vesk::Color;
using vesk::Image;
using vesk::RenderTexture;
using vesk::test::WriteForReview;

// Width and height differ, so mixing up the axes would show in the gradients.
constexpr int kWidth = 96, kHeight = 120;
const Color kPlain{0.25f, 0.55f, 0.8f, 1};
const Color kRed{0.9f, 0.1f, 0.15f, 1}, kWhite = Color::white(), kBlue{0.1f, 0.3f, 0.85f, 1};

// Linear blend: t = 0 gives a and t = 1 gives b. The result is opaque whatever the alpha of the
// inputs.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
}

// The background each mode promises at pixel (x, y).
Color ExpectedBackground(int mode, Color c1, Color c2, int x, int y) {
  // Positions are taken at pixel centres. Row 0 is the bottom row, so v grows upwards and reaches
  // 119.5 / 120, nearly all c1, in the top row.
  const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
  if (mode == 1) return c1;
  if (mode == 2) return Mix(c2, c1, v);  // _Color1 at the top
  // The remaining mode is radial: c1 in the centre, c2 at the corners. The distance is measured in
  // pixels, which keeps the rings round on a picture that is not square, and divided by half the
  // diagonal, about 76.8 here. Pixel (0, 0) lies about 76.1 away, so t is about 0.99.
  const float dx = (u - 0.5f) * kWidth, dy = (v - 0.5f) * kHeight;
  const float d = std::sqrt(dx * dx + dy * dy) / std::sqrt(0.25f * kWidth * kWidth + 0.25f * kHeight * kHeight);
  return Mix(c1, c2, std::min(d, 1.0f));
}

class BgBackgroundTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    composite = test::MakePersonComposite(kWidth, kHeight, kPlain);
    picture = test::TargetWith(composite.picture);
    // The mask is drawn from the same coverage values the tests use for their expectations, so the
    // two agree on where the person is.
    mask = test::TargetWith(test::GreyImage(kWidth, kHeight, composite.alpha));
    output = std::make_unique<RenderTexture>(kWidth, kHeight);
  }

  // Repaint only records into the command buffer; nothing is drawn until the buffer is executed,
  // so the read back has to come last. It works on the fixture's picture and output, which a test
  // may replace beforehand.
  Image Render() {
    vesk::CommandBuffer commands("IDPhoto");
    stage.Repaint(commands, picture.get(), output.get());
    vesk::Graphics::ExecuteCommandBuffer(commands);
    return ReadBack(*output);
  }

  // Background pixels (no person at all) must be the mode's colour; person pixels the
  // picture's.
  void ExpectModeColours(const Image& got, int mode, Color c1, Color c2) {
    // Counts the pixels that were really compared. A failed ASSERT leaves only this helper, so the
    // calling test goes on with its next mode.
    int background = 0, person = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        // Coverage is stored row by row, in the same row order as the picture's pixels. Only exact
        // 0 and 1 are compared here; partly covered pixels belong to the outline test.
        const float a = composite.alpha[size_t(y) * kWidth + x];
        const uint8_t* g = got.pixel(x, y);
        if (a == 0) {
          const Color e = ExpectedBackground(mode, c1, c2, x, y);
          ++background;
          // One byte step is allowed for the rounding of a computed colour, whereas person pixels
          // are copied and must match exactly.
          ASSERT_NEAR(g[0], test::ToByte(e.r), 1) << "mode " << mode << " at " << x << ", " << y;
          ASSERT_NEAR(g[1], test::ToByte(e.g), 1) << "mode " << mode << " at " << x << ", " << y;
          ASSERT_NEAR(g[2], test::ToByte(e.b), 1) << "mode " << mode << " at " << x << ", " << y;
        } else if (a == 1) {
          ++person;
          const uint8_t* p = composite.picture.pixel(x, y);
          ASSERT_EQ(std::vector<uint8_t>(g, g + 3), std::vector<uint8_t>(p, p + 3)) << x << ", " << y;
        }
        // Holds for the outline pixels too: the result is opaque everywhere.
        ASSERT_EQ(g[3], 255);
      }
    }
    // Without these counts the test would pass on a composite that has no pure background or no
    // pure person. Each must cover more than 2880 of the 11520 pixels.
    EXPECT_GT(background, kWidth * kHeight / 4);
    EXPECT_GT(person, kWidth * kHeight / 4);
  }

  IDPhotoChangeBackground stage;
  test::Composite composite;
  // The stage gets these as raw pointers, so the fixture owns them and must keep them alive while
  // it renders.
  std::unique_ptr<RenderTexture> picture, mask, output;
};

TEST_F(BgBackgroundTest, ModesGiveTheirColoursAwayFromThePersonAndKeepThePerson) {
  // Set once before the loop: the mask stays in place when mode and colours change.
  stage.SetBGMaskTexture(mask.get(), nullptr, true);
  struct Case {
    int mode;
    Color c1, c2;
  };
  // Modes 2 and 3 run with two colour pairs each, so a gradient with its ends swapped would show.
  // Mode 1 gets a second colour that must have no effect.
  for (const Case& c : {Case{1, kRed, kBlue}, Case{2, kRed, kBlue}, Case{2, kWhite, kRed}, Case{3, kWhite, kBlue},
                        Case{3, kBlue, kRed}}) {
    stage.SetColorWithMode(c.mode, c.c1, c.c2);
    EXPECT_EQ(stage.mode(), c.mode);
    const Image got = Render();
    ExpectModeColours(got, c.mode, c.c1, c.c2);
    // The red byte of the first colour is part of the name, since a mode that runs twice would
    // otherwise overwrite its own picture.
    WriteForReview("bg-mode-" + std::to_string(c.mode) + "-" + std::to_string(test::ToByte(c.c1.r)), got);
  }
  WriteForReview("bg-mode-before", composite.picture);
}

TEST_F(BgBackgroundTest, TheOutlineBlendsByTheMaskCoverage) {
  stage.SetBGMaskTexture(mask.get(), nullptr, true);
  stage.SetColorWithMode(1, kRed, kRed);
  const Image got = Render();
  int checked = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float a = composite.alpha[size_t(y) * kWidth + x];
      // Stays with middling coverage, where both the picture and the new background have a clear
      // share in the result.
      if (a <= 0.2f || a >= 0.8f) continue;
      // The picture's pixel already holds a of the person over the old background.
      const uint8_t* p = composite.picture.pixel(x, y);
      // The mask texture holds bytes, so the coverage is rounded to a byte here as well before it
      // is used.
      const float coverage = test::ToByte(a) / 255.0f;
      // The picture is weighted by the coverage and the new colour by the rest. With coverage 0.4
      // and a picture value of 200 that is 0.4 * 200 + 0.6 * 229.5, or about 217.7 as a byte.
      const float expected = coverage * p[0] / 255.0f + (1 - coverage) * kRed.r;
      EXPECT_NEAR(got.pixel(x, y)[0], expected * 255, 1.5) << x << ", " << y;
      ++checked;
    }
  }
  // Makes sure that the outline had enough such pixels for the loop to mean something.
  EXPECT_GT(checked, 50);
}

TEST_F(BgBackgroundTest, ModeZeroAndAMissingMaskLeaveThePictureUnchanged) {
  struct Case {
    const char* name;
    int mode;
    bool withMask;
  };
  // Two separate reasons lead to the same result: a mode that is 0 or unknown, even with a mask,
  // and a missing mask, even with a valid mode.
  for (const Case& c : {Case{"mode 0", 0, true}, Case{"unknown mode", 7, true}, Case{"no mask yet", 1, false},
                        Case{"no mask yet, radial", 3, false}}) {
    SCOPED_TRACE(c.name);
    stage.SetBGMaskTexture(c.withMask ? mask.get() : nullptr, nullptr, true);
    stage.SetColorWithMode(c.mode, kRed, kBlue);
    EXPECT_TRUE(vesk::test::ImagesNear(std::string("bg-unchanged-") + c.name, Render(), composite.picture, 0, 0));
  }
}

TEST_F(BgBackgroundTest, PrepareResetsToModeZeroWithWhiteAndForgetsTheMask) {
  // Mask, mode and colours are all set first, so each of them has something to lose in Prepare.
  stage.SetBGMaskTexture(mask.get(), nullptr, true);
  stage.SetColorWithMode(2, kRed, kBlue);
  stage.Prepare();
  EXPECT_EQ(stage.mode(), 0);
  EXPECT_EQ(stage.BackgroundColorMaterial->GetColor("_Color1"), kWhite);
  EXPECT_EQ(stage.BackgroundColorMaterial->GetColor("_Color2"), kWhite);
  // A new picture shows unchanged until its own mask arrives, whatever the mode.
  stage.SetColorWithMode(1, kRed, kRed);
  // Mode 1 with a mask would paint the background red. The unchanged picture therefore shows that
  // Prepare dropped the mask as well as the mode.
  EXPECT_TRUE(vesk::test::ImagesNear("bg-prepared-no-mask", Render(), composite.picture, 0, 0));
}

// The brush mask's red adds person area where the host's mask saw background.
TEST_F(BgBackgroundTest, BrushRedKeepsThePictureOnlyWhileShown) {
  // The brush mask is smaller than the picture and is stretched over it: 96 / 40 and 120 / 50 are
  // both 2.4. The painted 10 by 10 square thus covers the picture's x below 24 and y from 96 up.
  Image brushImage = vesk::test::SolidImage(40, 50, 0, 0, 0);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) brushImage.pixel(x, 40 + y)[0] = 255;  // top-left corner, background there
  std::unique_ptr<RenderTexture> brush = test::TargetWith(brushImage);
  stage.SetColorWithMode(1, kRed, kRed);
  // Pixel (5, 115) falls at about (2.3, 48.1) in the brush mask, well inside the painted square.
  const int x = 5, y = kHeight - 5;
  // The pixel must be background in the person mask, or the picture would be kept there without
  // the brush.
  ASSERT_EQ(composite.alpha[size_t(y) * kWidth + x], 0.0f);

  stage.SetBGMaskTexture(mask.get(), brush.get(), true);
  const Image shown = Render();
  const uint8_t* p = composite.picture.pixel(x, y);
  EXPECT_EQ(std::vector<uint8_t>(shown.pixel(x, y), shown.pixel(x, y) + 3), std::vector<uint8_t>(p, p + 3));
  EXPECT_NEAR(shown.pixel(kWidth - 5, y)[0], test::ToByte(kRed.r), 1);  // unpainted background
  WriteForReview("bg-brush-shown", shown);

  // The same brush is passed but not shown, so the painted corner gets the background colour like
  // its surroundings.
  stage.SetBGMaskTexture(mask.get(), brush.get(), false);
  EXPECT_NEAR(Render().pixel(x, y)[0], test::ToByte(kRed.r), 1);
}

// The real portrait with the reference host's person mask, refined: for review.
TEST_F(BgBackgroundTest, RealPortraitWithTheHostMask) {
  const std::string photo = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  // Sample and host program are optional: where either is absent the test is skipped, not failed.
  if (!std::filesystem::exists(photo)) GTEST_SKIP() << "no sample portrait at " << photo;
  const std::string maskPath = (std::filesystem::temp_directory_path() / "vesk-bg-portrait-mask.png").string();
  bool made = false;
  // $VESK_HOST names a reference host built elsewhere.
  std::vector<std::string> hosts = {std::string(VESK_BINARY_DIR) + "/bin/vesk-host",
                                    std::string(VESK_SOURCE_DIR) + "/build/bin/vesk-host"};
  // Put in front, so a host named in the environment is tried before the two build folders.
  if (const char* env = std::getenv("VESK_HOST")) hosts.insert(hosts.begin(), env);
  for (const std::string& host : hosts) {
    if (!std::filesystem::exists(host)) continue;
    // The paths are quoted because they may contain spaces, and the program's own output is
    // discarded.
    const std::string command = "\"" + host + "\" mask \"" + photo + "\" -o \"" + maskPath + "\" >/dev/null 2>&1";
    // Exit code and file are both required: a mask left by an earlier run does not count as
    // success, and neither does a run that wrote nothing. The first host that succeeds ends the
    // search.
    if (std::system(command.c_str()) == 0 && std::filesystem::exists(maskPath)) {
      made = true;
      break;
    }
  }
  if (!made) GTEST_SKIP() << "no vesk-host with the mask command was found";
  std::optional<Image> source = vesk::ImageFile::Read(photo);
  ASSERT_TRUE(source);
  std::unique_ptr<RenderTexture> portrait = test::TargetWith(*source);
  // Filled by PrepareMaskFromPath and owned here. The refined one is later handed to the stage as
  // a raw pointer, so it has to live until the last render.
  std::unique_ptr<RenderTexture> maskIn, maskOut;
  ASSERT_TRUE(stage.PrepareMaskFromPath(maskPath, source->width, source->height, 15, portrait.get(), maskIn, maskOut));
  // Read before the temporary file is removed on the following line; a failed read is reported
  // only after that clean-up.
  const std::optional<Image> hostMask = vesk::ImageFile::Read(maskPath);
  std::filesystem::remove(maskPath);
  ASSERT_TRUE(hostMask);
  // The host's mask is good already: refining it moves only its outline.
  const Image refined = ReadBack(*maskOut);
  // The average runs over the whole picture, so changes along a thin outline add little to it,
  // while a mask that is shifted far or inverted would exceed the limit.
  const double moved = test::MeanAbsoluteError(test::Channel(refined, 0), test::Channel(*hostMask, 0));
  std::cout << "[ portrait ] refined mask differs from the host's by " << moved << " on average\n";
  EXPECT_LT(moved, 0.03);
  WriteForReview("bg-portrait-host-mask", *hostMask);
  WriteForReview("bg-portrait-refined-mask", refined);

  stage.SetBGMaskTexture(maskOut.get(), nullptr, true);
  stage.SetColorWithMode(2, kWhite, kBlue);
  // Render uses the fixture's output and picture, so both are replaced to work at the portrait's
  // size instead of 96 by 120.
  output = std::make_unique<RenderTexture>(source->width, source->height);
  // The move leaves portrait empty; from here on the texture is reached through picture.
  picture = std::move(portrait);
  const Image replaced = Render();
  // The corners are background in a portrait: they take the gradient's colours.
  EXPECT_NEAR(replaced.pixel(2, source->height - 3)[2], 255, 8);
  WriteForReview("bg-portrait-before", *source);
  WriteForReview("bg-portrait-after", replaced);
}

}  // namespace
}  // namespace VeskEditEngine::IDPhoto
