// The brushes that paint straight into the effect image: solid and dashed lines, sprites,
// the pen and the painterly brushes, each checked on the picture the user gets.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "brush/kal_line_brush.h"
#include "brush_images.h"
#include "free_brush_fixture.h"

namespace free_brush_test {
namespace {

using VeskEditEngine::BasicBrush::BasicBrushMode;
constexpr int W = 320, H = 240;

// The tolerance is 3 of 255 in a colour channel, so a difference of 4 in one channel is enough to
// count. Alpha is not compared.
bool Differs(const vesk::Image& a, const vesk::Image& b, int x, int y) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int(a.pixel(x, y)[c]) - int(b.pixel(x, y)[c])) > 3) return true;
  }
  return false;
}

// Runs of changed and unchanged pixels along row `y` from `x0` to `x1`: lengths, the
// first run changed.
std::vector<int> Runs(const vesk::Image& out, const vesk::Image& source, int y, int x0, int x1) {
  // Starting with `changed` set keeps the parity fixed: even indices hold changed runs and odd
  // ones unchanged runs. If the row begins with an untouched pixel, a run of length 0 is pushed
  // first. Two untouched pixels, three painted and one untouched give 0, 2, 3, 1.
  std::vector<int> runs;
  bool changed = true;
  int length = 0;
  for (int x = x0; x < x1; ++x) {
    if (Differs(out, source, x, y) == changed) {
      ++length;
    } else {
      // The pixel that ends a run already belongs to the next one, so the length restarts at 1,
      // not 0.
      runs.push_back(length);
      changed = !changed;
      length = 1;
    }
  }
  // The run still open at `x1` is closed here; without this the last stretch of the row would be
  // lost.
  runs.push_back(length);
  return runs;
}

vesk::Image Solid(uint8_t r, uint8_t g, uint8_t b) { return vesk::test::SolidImage(24, 24, r, g, b); }

class StampBrushes : public FreeBrushWorld {
 protected:
  // Keeps the picture before handing it over, since the tests compare the result with `source`
  // after the stroke. A second call within one test starts again from another picture. The usual
  // order is `Use`, `SetBrush`, `Stroke`, then `Final`.
  void Use(const vesk::Image& picture, float size) {
    source = picture;
    Prepare(source);
    Message([this, size] { control->SetBrushSize(BasicBrushMode::Brush, size); });
  }
  vesk::Image source;
};

TEST(DashLine, Draws16StampsSkips12AndStartsAgainOnEveryPressAndRelease) {
  VeskEditEngine::Brush::KalLineBrush brush;
  brush.DashLine_DrawTimes = 16;
  // The setting is 10 but the gap comes out as 12 calls. The 60 calls below split into 16 drawn,
  // 12 skipped, 16 drawn, 12 skipped and 4 drawn.
  brush.DashLine_IgnoreDrawTimes = 10;
  std::string pattern;
  for (int i = 0; i < 60; ++i) pattern += brush.AutoDrawableDashLineLogic() ? '#' : '.';
  EXPECT_EQ(pattern, std::string(16, '#') + std::string(12, '.') + std::string(16, '#') + std::string(12, '.') +
                         std::string(4, '#'));
  // The brush is 4 stamps into its third dash, with 12 left. Thirty more calls run well past the
  // end of that dash, so a remaining gap would show up.
  brush.DashLine_IgnoreDrawTimes = 0;
  for (int i = 0; i < 30; ++i) EXPECT_TRUE(brush.AutoDrawableDashLineLogic()) << "either setting 0 draws solid";
}

TEST_F(StampBrushes, LinePaintsItsColourAlongTheStrokeOnly) {
  Use(GradientPicture(W, H), 0.05f);
  SetBrush("brushSourceType=101|brushColor=ff2000|resourceFolderPath=line");
  Stroke(Line({40, 120}, {280, 120}, 24));
  const vesk::Image out = Final();
  vesk::test::WriteForReview("line", out);
  // Samples start 20 px inside both ends of the stroke, away from its rounded or smoothed tips.
  for (int x = 60; x < 260; x += 10) {
    EXPECT_NEAR(out.pixel(x, 120)[0], 255, 2) << x;
    EXPECT_NEAR(out.pixel(x, 120)[1], 0x20, 2) << x;
  }
  // The excluded band, rows 100 to 140 and columns 20 to 300, leaves room for the brush around the
  // path. Outside it the picture must match bit for bit.
  EXPECT_EQ(MaxDiff(out, source, [](int x, int y) { return y < 100 || y > 140 || x < 20 || x > 300; }), 0);
}

TEST_F(StampBrushes, DashedLineShowsDashesOf16StampsAndGapsOf12) {
  // White paint on flat dark grey differs by 215 in each channel, so a painted pixel is told from
  // an untouched one without help from the picture's content.
  Use(vesk::test::SolidImage(W, H, 40, 40, 40), 0.01f);
  SetBrush("brushSourceType=102|brushColor=ffffff|paintIntervalRatio=0.5|resourceFolderPath=dash");
  Stroke(Line({10, 120}, {310, 120}, 60));
  const vesk::Image out = Final();
  vesk::test::WriteForReview("dash", out);
  const VeskEditEngine::Brush::KalBrushConfig* config = control->lineBrush->brushConfig();
  ASSERT_NE(config, nullptr);
  // Stamp spacing and stamp width are read from the configured brush, so the expected lengths
  // below follow the brush size and interval ratio instead of fixed pixel counts.
  const float d = config->DistancePerPaint, q = config->DrawQuadSize.x;
  // Runs alternate changed, unchanged, ... from x = 0; the first is empty. The stroke's
  // start is smoothed in, so the dashes are measured from the second one on.
  const std::vector<int> runs = Runs(out, source, 120, 0, W);
  std::vector<int> dashes, gaps;
  // Leaves out the empty first run and the last one, which is cut off by the picture's edge. Run
  // 1, the margin before the stroke, becomes `gaps[0]`, and run 2 becomes `dashes[0]`. The gap
  // after dash i is therefore `gaps[i + 1]`.
  for (size_t i = 1; i + 1 < runs.size(); ++i) (i % 2 == 0 ? dashes : gaps).push_back(runs[i]);
  // Four dashes mean that runs 2, 4, 6 and 8 were taken, and with them gaps 1, 3, 5 and 7, so
  // index 3 of `gaps` is valid below.
  ASSERT_GE(dashes.size(), 4u) << "no dashes";
  for (size_t i : {size_t(1), size_t(2)}) {
    // Sixteen stamps have 15 spacings between their centres plus one stamp width. Twelve skipped
    // stamps leave 13 spacings between the neighbouring centres, less one width. With d = 2 and q
    // = 4 that is a dash of 34 and a gap of 22, together 56, or 28 spacings.
    EXPECT_NEAR(dashes[i], 15 * d + q, d + 2) << "dash " << i;
    EXPECT_NEAR(gaps[i + 1], 13 * d - q, d + 2) << "gap after dash " << i;
  }
}

TEST_F(StampBrushes, SpritesCycleThroughTheirImagesOrPickAtRandom) {
  const std::string folder = BrushFolder("sprites", {{"r.png", Solid(255, 0, 0)}, {"g.png", Solid(0, 255, 0)},
                                                     {"b.png", Solid(0, 0, 255)}});
  Use(vesk::test::SolidImage(W, H, 0, 0, 0), 0.06f);
  // Colours of the stamps along the stroke, in order.
  auto stampColours = [this](const std::string& para) {
    SetBrush(para);
    Stroke(Line({20, 60}, {300, 60}, 28));
    const vesk::Image out = Final();
    std::string colours;
    for (int x = 0; x < W; ++x) {
      const uint8_t* p = out.pixel(x, 60);
      const char c = p[0] > 200 ? 'r' : p[1] > 200 ? 'g' : p[2] > 200 ? 'b' : '.';
      // Neighbouring columns of one colour give one letter, and so do two stamps of the same image
      // in a row: red, red, green reads "rg". The string's length thus counts colour changes, not
      // stamps.
      if (c != '.' && (colours.empty() || colours.back() != c)) colours += c;
    }
    return colours;
  };
  const std::string common = "brushSourceType=106|enableRotate=0|paintIntervalRatio=1|resourceChildPath=r.png,g.png,b.png";
  const std::string cycled = stampColours(common + "|resourceFolderPath=" + folder);
  // Six letters are two full rounds of the three images, enough to tell a cycle from a single
  // lucky pass.
  ASSERT_GE(cycled.size(), 6u);
  for (size_t i = 0; i < cycled.size(); ++i) EXPECT_EQ(cycled[i], "rgb"[i % 3]) << cycled;

  // Back to a black picture, because the second stroke follows the same row as the first and old
  // stamps would be counted with the new ones.
  Use(vesk::test::SolidImage(W, H, 0, 0, 0), 0.06f);
  // The added slash names the same folder by a different path, so this is taken for a new brush.
  const std::string random = stampColours(common + "|enableRandomSpriteIndex=1|resourceFolderPath=" + folder + "/");
  ASSERT_GE(random.size(), 6u);
  EXPECT_EQ(std::set<char>(random.begin(), random.end()).size(), 3u) << random;
  // A cycle would show three colours as well, so the order of the first six is checked too.
  EXPECT_NE(random.substr(0, 6), "rgbrgb");
}

TEST_F(StampBrushes, SpritesBlendEachImageWithItsOwnMode) {
  // Both images have the same colour, so a difference between neighbouring stamps can come from
  // the blend mode alone.
  const std::string folder = BrushFolder("modes", {{"a.png", Solid(128, 64, 192)}, {"b.png", Solid(128, 64, 192)}});
  Use(vesk::test::SolidImage(W, H, 100, 150, 200), 0.06f);
  SetBrush("brushSourceType=106|enableRotate=0|paintIntervalRatio=1|resourceChildPath=a.png,b.png|"
           "resourceChildBlendMode=2,1|resourceFolderPath=" + folder);
  Stroke(Line({20, 60}, {300, 60}, 28));
  const vesk::Image out = Final();
  vesk::test::WriteForReview("sprite-modes", out);
  // Stamp centres along the row, told apart from the picture; they alternate multiply
  // and screen, from the first image on.
  const float base[3] = {100 / 255.0f, 150 / 255.0f, 200 / 255.0f}, top[3] = {128 / 255.0f, 64 / 255.0f, 192 / 255.0f};
  std::vector<int> centres;
  // Runs one column past the picture, where `painted` is false without reading a pixel, so a stamp
  // touching the right edge is still closed. A stamp on columns 50 to 69 closes at x = 70 and
  // gives centre 60. Stamps need an untouched column between them, or two would merge into one.
  for (int x = 0, start = -1; x <= W; ++x) {
    const bool painted = x < W && Differs(out, source, x, 60);
    if (painted && start < 0) start = x;
    if (!painted && start >= 0) {
      centres.push_back((start + x) / 2);
      start = -1;
    }
  }
  ASSERT_GE(centres.size(), 4u);
  for (size_t i = 0; i < centres.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // For red, 100 under 128 gives about 50 when multiplied and about 178 when screened, so
      // swapped modes fail by far more than the tolerance of 2.
      const float expected = i % 2 == 0 ? base[c] * top[c] : 1 - (1 - base[c]) * (1 - top[c]);
      EXPECT_NEAR(out.pixel(centres[i], 60)[c], expected * 255, 2) << "stamp " << i << " channel " << c;
    }
  }
}

TEST_F(StampBrushes, PenTintsItsNibWithTheBrushColour) {
  const std::string folder = BrushFolder("pen", {{"nib.png", brushes::PenNib()}});
  Use(GradientPicture(W, H), 0.05f);
  SetBrush("brushSourceType=107|brushColor=00c020|autoAdjustPaintInterval=1|paintIntervalRatio=0.1|"
           "resourceChildPath=nib.png|resourceFolderPath=" + folder);
  Stroke(Line({40, 120}, {280, 120}, 24));
  const vesk::Image out = Final();
  vesk::test::WriteForReview("pen", out);
  // All three channels must match the brush colour, so neither the nib's own colour nor the
  // gradient below may show through along the middle of the stroke.
  for (int x = 60; x < 260; x += 20) {
    EXPECT_NEAR(out.pixel(x, 120)[0], 0x00, 3) << x;
    EXPECT_NEAR(out.pixel(x, 120)[1], 0xc0, 3) << x;
    EXPECT_NEAR(out.pixel(x, 120)[2], 0x20, 3) << x;
  }
  EXPECT_EQ(MaxDiff(out, source, [](int x, int y) { return y < 100 || y > 140 || x < 20 || x > 300; }), 0);
}

// Painterly strokes on the red half of a red and blue picture take the red under them.
struct PainterlyCase {
  // Used for the brush folder, the review picture and the test's name, so it must be unique and
  // made of letters, digits and underscores.
  const char* name;
  int type;
  // File names with their pictures; the order here is the order in which the brush is given them.
  std::vector<std::pair<std::string, vesk::Image>> images;
};

class Painterly : public StampBrushes, public ::testing::WithParamInterface<PainterlyCase> {};

TEST_P(Painterly, StrokesCarryTheColourUnderThem) {
  const PainterlyCase& row = GetParam();
  vesk::Image halves = vesk::test::SolidImage(W, H, 200, 60, 40);
  for (int y = 0; y < H; ++y) {
    for (int x = W / 2; x < W; ++x) {
      uint8_t* p = halves.pixel(x, y);
      // Green is 60 in both halves, so red and blue are what tell the halves apart.
      p[0] = 40, p[1] = 60, p[2] = 200;
    }
  }
  Use(halves, 0.05f);
  std::string names;
  for (const auto& [name, image] : row.images) names += (names.empty() ? "" : ",") + name;
  const std::string folder = BrushFolder(row.name, row.images);
  SetBrush("brushSourceType=" + std::to_string(row.type) + "|resourceChildPath=" + names +
           "|resourceFolderPath=" + folder);
  // Ends at x = 110, 50 px before the seam at x = 160, so the brush has only red beneath its path.
  Stroke(Line({40, 120}, {110, 120}, 14));
  const vesk::Image out = Final();
  vesk::test::WriteForReview(std::string("painterly-") + row.name, out);
  // Stamps land: the bristles and relief change the paint a little around its colour.
  double sum[3] = {0, 0, 0};
  int changed = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W / 2; ++x) {
      // Untouched pixels are left out of the mean; they have the expected colour already and would
      // hide paint of a wrong one.
      if (!Differs(out, source, x, y)) continue;
      ++changed;
      for (int c = 0; c < 3; ++c) sum[c] += out.pixel(x, y)[c];
    }
  }
  // Also keeps the divisions below from dividing by zero.
  ASSERT_GT(changed, 200) << "the stroke left no mark";
  // Paint taken from the blue half would average near 40 in red and 200 in blue, far outside the
  // margin of 30.
  EXPECT_NEAR(sum[0] / changed, 200, 30);
  EXPECT_NEAR(sum[1] / changed, 60, 30);
  EXPECT_NEAR(sum[2] / changed, 40, 30);
  // The blue half, far from the stroke, is untouched.
  EXPECT_EQ(MaxDiff(out, source, [](int x, int) { return x >= 220; }), 0);
}

// The two pastose types get stamp and alpha pictures in turn, the two of a pair made from the same
// number. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Types, Painterly,
    ::testing::Values(
        PainterlyCase{"multi", 10, {{"b0.png", brushes::BristleStamp(1)}, {"b1.png", brushes::BristleStamp(2)}}},
        PainterlyCase{"oil", 11, {{"b0.png", brushes::BristleStamp(1)}, {"b1.png", brushes::BristleStamp(2)}}},
        PainterlyCase{"pastose", 12,
                      {{"s0.png", brushes::PastoseStamp(3)}, {"a0.png", brushes::PastoseAlpha(3)},
                       {"s1.png", brushes::PastoseStamp(4)}, {"a1.png", brushes::PastoseAlpha(4)}}},
        PainterlyCase{"pastose_old", 13,
                      {{"s0.png", brushes::PastoseStamp(3)}, {"a0.png", brushes::PastoseAlpha(3)},
                       {"s1.png", brushes::PastoseStamp(4)}, {"a1.png", brushes::PastoseAlpha(4)}}}),
    [](const ::testing::TestParamInfo<PainterlyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace free_brush_test
