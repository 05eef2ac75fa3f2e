// Tone curves: the Catmull-Rom slot curve, the natural spline, and their lookup textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "algorithms/curve_algo.h"
#include "algorithms/curve_texture.h"
#include "algorithms/edit_extension_methold.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Common::Curve {
namespace {

// The table that maps each level to itself, which is what an untouched curve must produce.
std::array<int, 256> Identity() {
  std::array<int, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = i;
  return table;
}

// The levels of the continuous Catmull-Rom curve through the points (with the end points
// doubled), found by dense sampling: an independent reference for the forward-differenced
// plot, which may be off by one level where it rounds.
std::map<int, double> CatmullRomReference(const std::vector<std::array<double, 2>>& points) {
  std::map<int, double> levels;
  const int n = static_cast<int>(points.size());
  for (int i = 0; i + 1 < n; ++i) {
    // Clamping the neighbour indexes is what doubles the ends. With three points, the first
    // segment uses points 0, 0, 1, 2 and the last uses 0, 1, 2, 2. Fewer than two points give no
    // segment and an empty map.
    const auto& p1 = points[std::max(i - 1, 0)];
    const auto& p2 = points[i];
    const auto& p3 = points[i + 1];
    const auto& p4 = points[std::min(i + 2, n - 1)];
    // A segment spans at most 255 levels, so this takes hundreds of samples per level on average.
    // That matters because x is itself a cubic in t and does not advance evenly.
    for (int s = 0; s <= 100000; ++s) {
      const double t = s / 100000.0;
      // The cubic passes through its two middle arguments: at t = 0 it gives b, and at t = 1 the
      // terms add up to c. The outer two only shape the slopes.
      auto at = [t](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * b - a - 3 * c + d) * t * t * t);
      };
      // Later samples overwrite earlier ones, so where x rises a level ends up with the y found
      // near level + 0.5. The value is left unrounded, and the comparison allows for the
      // difference.
      levels[static_cast<int>(std::lround(at(p1[0], p2[0], p3[0], p4[0])))] = at(p1[1], p2[1], p3[1], p4[1]);
    }
  }
  return levels;
}

TEST(CurveAlgo, ResetGivesTheIdentityAndEmptySlotsButTheEnds) {
  CurveAlgo curve;
  curve.Append(100, 30);
  curve.AppendPS(10, 200);
  curve.MakeCurve();
  // Guards the test itself: if the appended points had not changed the table, a Reset that did
  // nothing would pass below.
  ASSERT_NE(curve.Table, Identity());
  curve.Reset();
  EXPECT_EQ(curve.Table, Identity());
  EXPECT_TRUE(curve.m_vPoints.empty());
  // A pair of -1 marks a slot as empty. There are 17 slots, and after Reset only 0 and 16 are
  // filled, with the black and white ends.
  for (int slot = 1; slot < 16; ++slot) EXPECT_EQ(curve.cd.points[0][slot], (std::array<double, 2>{-1, -1}));
  EXPECT_EQ(curve.cd.points[0][0], (std::array<double, 2>{0, 0}));
  EXPECT_EQ(curve.cd.points[0][16], (std::array<double, 2>{255, 255}));
  // Building again from the two end slots alone must give the straight line, which shows that
  // Reset leaves a state ready for use and not just a refilled table.
  curve.MakeCurve();
  EXPECT_EQ(curve.Table, Identity());
}

// The slot is (x + 8) / 16 in whole numbers after x is clamped to 0..255, so each slot gathers the
// levels nearest to a multiple of 16: 103 gives 111 / 16 = 6, and 248 gives 256 / 16 = 16. One
// curve serves all rows, so the order of the rows matters: later ones replace points stored by
// earlier ones.
TEST(CurveAlgo, AppendFillsTheNearestSlotClamped) {
  CurveAlgo curve;
  const struct {
    int x, y, slot;
    double storedX, storedY;
  } appends[] = {
      {100, 150, 6, 100, 150},  // (100 + 8) / 16
      {103, 90, 6, 103, 90},    // replaces the point in slot 6
      {104, 70, 7, 104, 70},    // (104 + 8) / 16 is the next slot
      {7, 40, 0, 7, 40},        // replaces the fixed black end
      {-20, 300, 0, 0, 255},
      {248, 10, 16, 248, 10},
      {999, -5, 16, 255, 0},
  };
  for (const auto& a : appends) {
    SCOPED_TRACE(testing::Message() << "Append(" << a.x << ", " << a.y << ")");
    curve.Append(a.x, a.y);
    EXPECT_EQ(curve.cd.points[0][a.slot], (std::array<double, 2>{a.storedX, a.storedY}));
  }
}

TEST(CurveAlgo, CatmullRomFollowsTheContinuousCurveAndIsFlatOutsideItsPoints) {
  const struct {
    const char* name;
    std::vector<std::array<int, 2>> points;  // appended in this order
  } cases[] = {
      {"lift", {{128, 200}}},
      {"s-curve", {{64, 40}, {192, 220}}},
      {"moved ends", {{5, 30}, {90, 100}, {250, 220}}},
      {"dip", {{80, 180}, {160, 60}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurveAlgo curve;
    for (auto [x, y] : c.points) curve.Append(x, y);
    curve.MakeCurve();

    // The occupied slots in slot order, including the ends that Reset put there unless a point
    // replaced them. Stored x values are clamped to 0..255, so -1 cannot be a real point.
    std::vector<std::array<double, 2>> defined;
    for (const auto& slot : curve.cd.points[0]) {
      if (slot[0] != -1) defined.push_back(slot);
    }
    // Before the first point and after the last the curve is flat.
    for (int i = 0; i < defined.front()[0]; ++i) EXPECT_EQ(curve.Table[i], defined.front()[1]);
    // For "moved ends" the last point is (250, 220), so levels 251 to 255 must all be 220, just as
    // levels 0 to 4 take 30 from the first point.
    for (int i = int(defined.back()[0]) + 1; i < 256; ++i) EXPECT_EQ(curve.Table[i], defined.back()[1]);

    for (const auto& [level, y] : CatmullRomReference(defined)) {
      if (level < 0 || level > 255) continue;
      // The cubic can overshoot its points, so the reference is clamped to the range a table entry
      // can hold before the two are compared.
      EXPECT_NEAR(curve.Table[level], std::clamp(y, 0.0, 255.0), 1.0) << "at level " << level;
    }
    // The built curve is kept in two places, and both must agree because readers may use either.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(curve.cd.curve[0][i], curve.Table[i]);
  }
}

// Outputs are truncated, not rounded. In the first row the second derivative at the middle point
// is about -0.01329, which lifts level 64 from 100 on the straight line to about 113.6, stored as
// 113. For two points, level 125 gives 20 + 75 * 220 / 150 = 130.
TEST(CurveAlgo, NaturalSplineThroughFreePoints) {
  const struct {
    const char* name;
    std::vector<std::array<int, 2>> points;
    std::vector<std::array<int, 2>> expected;  // (level, output)
  } cases[] = {
      {"three points", {{0, 0}, {128, 200}, {255, 255}},
       {{0, 0}, {32, 58}, {64, 113}, {96, 161}, {128, 200}, {192, 241}, {255, 255}}},
      {"appended out of order", {{255, 255}, {0, 0}, {128, 200}}, {{64, 113}, {128, 200}, {192, 241}}},
      {"two points are a straight line", {{50, 20}, {200, 240}},
       {{0, 20}, {49, 20}, {50, 20}, {125, 130}, {200, 240}, {201, 240}, {255, 240}}},
      {"clamped input", {{-40, -9}, {300, 400}}, {{0, 0}, {255, 255}, {51, 51}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurveAlgo curve;
    for (auto [x, y] : c.points) curve.AppendPS(x, y);
    // The builder has to bring the points into order of x itself: the second row holds the same
    // points as the first and expects the same outputs.
    curve.MakeCurvePS();
    for (auto [level, output] : c.expected) EXPECT_EQ(curve.Table[level], output) << "at level " << level;
  }
  // Flat outside the points, over the whole range.
  CurveAlgo two;
  two.AppendPS(50, 20);
  two.AppendPS(200, 240);
  two.MakeCurvePS();
  for (int i = 0; i < 50; ++i) EXPECT_EQ(two.Table[i], 20);
  for (int i = 201; i < 256; ++i) EXPECT_EQ(two.Table[i], 240);
}

TEST(CurveAlgo, SplineNeedsTwoDistinctPointsOrKeepsTheCurve) {
  CurveAlgo curve;
  curve.Append(128, 60);
  curve.MakeCurve();
  // The starting curve is deliberately not the identity, so keeping the table can be told apart
  // from resetting it.
  const std::array<int, 256> before = curve.Table;

  curve.MakeCurvePS();  // no free points
  EXPECT_EQ(curve.Table, before);
  curve.AppendPS(10, 10);
  curve.MakeCurvePS();  // one
  EXPECT_EQ(curve.Table, before);

  // Capture begins only now, so the message looked for below has to come from the duplicate. The
  // points add up across calls: (10, 10) is still there when (10, 90) arrives, and the interval
  // between them has width 0.
  vesk::test::LogCapture log;
  curve.AppendPS(10, 90);  // the same level twice would divide by zero
  curve.MakeCurvePS();
  EXPECT_EQ(curve.Table, before);
  EXPECT_TRUE(log.contains("two curve points at x 10"));
}

TEST(CurveAlgo, SecondDerivatives) {
  EXPECT_TRUE(CurveAlgo::SecondDerivative({}).empty());
  // A single point has no interval to bend, so its one entry is the zero of a natural end.
  EXPECT_EQ(CurveAlgo::SecondDerivative({{40, 50}}), std::vector<double>{0.0});
  const std::vector<double> m = CurveAlgo::SecondDerivative({{0, 0}, {128, 200}, {255, 255}});
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], 0.0);  // natural ends
  EXPECT_EQ(m[2], 0.0);
  // With both ends zero, the one equation left is 2 * (128 + 127) * m = 6 * (55/127 - 200/128).
  // Dividing 510 by 6 leaves the 85, and m is about -0.0133.
  EXPECT_NEAR(m[1], (55.0 / 127 - 200.0 / 128) / 85, 1e-12);
  // On a straight line every second derivative vanishes.
  for (double v : CurveAlgo::SecondDerivative({{0, 10}, {40, 30}, {100, 60}, {254, 137}})) EXPECT_NEAR(v, 0, 1e-12);
}

TEST(CurveAlgo, RoundingHelpers) {
  const struct {
    double v;
    int clamped;
    double rounded;
    int sign;
  } cases[] = {
      {-3.7, 0, -4.2, -1}, {0, 0, 0, 0}, {2.5, 2, 3.0, 1}, {254.99, 254, 255.49, 1}, {255, 255, 255.5, 1},
      {1e9, 255, 1e9 + 0.5, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(CurveAlgo::CLAMP0255(c.v), c.clamped);
    EXPECT_DOUBLE_EQ(CurveAlgo::SROUND(c.v), c.rounded);
    EXPECT_EQ(CurveAlgo::SIGN(c.v), c.sign);
  }
  // Comparisons with NaN are false, so limits alone would let it through to an integer conversion
  // that C++ leaves undefined. The helper has to turn it into 0 on purpose.
  EXPECT_EQ(CurveAlgo::CLAMP0255(std::nan("")), 0);
}

// The operators order points along the curve, so two points at the same x count as the same
// position whatever their y. Code that needs to know whether a point really changed must use
// Equals.
TEST(CurvePoint, OrderAndEqualityLookAtXOnly) {
  const CurvePoint a{10, 5}, b{10, 99}, c{20, 0};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE(a.Equals(b));
  EXPECT_TRUE(a.Equals(CurvePoint{10, 5}));
  EXPECT_TRUE(a < c);
  EXPECT_TRUE(c > b);
  EXPECT_FALSE(a < b);
}

class CurveTextureTest : public vesk::test::GlTest {};

// Reads the 256 x 1 texture back through its native id, so the checks see what was uploaded and
// not the copy in main memory.
std::array<vesk::Color32, 256> GpuPixels(vesk::Texture2D& texture) {
  const vesk::Image image = vesk::test::ReadTexture(texture.nativeTextureId(), 256, 1);
  std::array<vesk::Color32, 256> pixels{};
  for (int i = 0; i < 256; ++i) {
    const uint8_t* p = image.pixel(i, 0);
    pixels[i] = {p[0], p[1], p[2], p[3]};
  }
  return pixels;
}

TEST_F(CurveTextureTest, ChannelsPackIntoOneLookupTexture) {
  CurveTexture curves;
  curves.mCurveMaker.Append(128, 200);
  curves.makeCurChannelCurveData(int(enumCurveChannel::emCurveChannelG));
  // Both channels are built with the same curve maker. Resetting it here is fine because the green
  // levels were already written to the channel data, as the pixel checks further down confirm.
  curves.mCurveMaker.Reset();
  curves.mCurveMaker.AppendPS(0, 255);
  curves.mCurveMaker.AppendPS(255, 0);
  curves.makeCurChannelCurveDataPS(int(enumCurveChannel::emCurveChannelA));
  EXPECT_EQ(curves.mChannel, 3);
  // The mapping follows the curve built last, the descending one, and not the green curve from
  // before.
  EXPECT_EQ(curves.getCurveMappingRGB(0), 255);
  EXPECT_EQ(curves.getCurveMappingRGB(255), 0);
  EXPECT_EQ(curves.getCurveMappingRGB(-5), 255);  // clamped to the table

  ASSERT_TRUE(curves.createTextureFromCurveData());
  vesk::Texture2D* texture = curves.getCurveTexture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(EditExtensionMethold::TextureSize(*texture), (vesk::Vector2Int{256, 1}));
  // Point filtering keeps a lookup on exactly one level, and clamping stops a coordinate at the
  // edge from reaching the opposite end of the table.
  EXPECT_EQ(texture->filterMode(), vesk::FilterMode::Point);
  EXPECT_EQ(texture->wrapMode(), vesk::TextureWrapMode::Clamp);
  // The expected green curve is built afresh, because the maker inside the texture object now
  // holds the alpha curve.
  CurveAlgo green;
  green.Append(128, 200);
  green.MakeCurve();
  const auto pixels = GpuPixels(*texture);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pixels[i].r, i);  // unwritten: identity
    EXPECT_EQ(pixels[i].g, green.Table[i]);
    EXPECT_EQ(pixels[i].b, i);
    EXPECT_EQ(pixels[i].a, curves.getCurveMappingRGB(i));
    // The line falls from 255 to 0 one level per step, and a result just under a whole number is
    // cut to the level below, hence the tolerance of 1.
    EXPECT_NEAR(pixels[i].a, 255 - i, 1);
  }

  vesk::test::LogCapture log;
  // Valid channels are 0 to 3. A refused index must also leave the current channel at 3, or later
  // calls would work on a channel that does not exist.
  curves.makeCurChannelCurveData(4);
  EXPECT_TRUE(log.contains("CurveTexture : no channel 4"));
  EXPECT_EQ(curves.mChannel, 3);
}

// Building a channel changes only the data in main memory. While a texture exists,
// createTextureFromCurveData reports success without uploading anything, so an edited curve
// reaches the GPU only by destroying the texture first and then creating it again.
TEST_F(CurveTextureTest, AnExistingTextureIsOnlyRefreshedAfterDestroy) {
  CurveTexture curves;
  ASSERT_TRUE(curves.createTextureFromCurveData());
  vesk::Texture2D* first = curves.getCurveTexture();
  curves.mCurveMaker.Append(128, 0);
  curves.makeCurChannelCurveData(0);
  ASSERT_TRUE(curves.createTextureFromCurveData());
  EXPECT_EQ(curves.getCurveTexture(), first);
  EXPECT_EQ(GpuPixels(*first)[128].r, 128) << "kept the identity it was made with";

  curves.destroyTexture();
  EXPECT_EQ(curves.getCurveTexture(), nullptr);
  ASSERT_TRUE(curves.createTextureFromCurveData());
  const auto refreshed = GpuPixels(*curves.getCurveTexture());
  // The curve passes through (128, 0), with one level allowed for rounding. The loop below then
  // compares the whole channel exactly with the maker's table.
  EXPECT_LE(refreshed[128].r, 1);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(refreshed[i].r, curves.mCurveMaker.Table[i]) << "at level " << i;

  // A reset puts the identity back into all four channels of the data, not just the one that was
  // edited.
  curves.reset();
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    ASSERT_EQ(curves.mCurveData[i], (vesk::Color32{v, v, v, v}));
  }
}

// Fewer than two points give the identity here, unlike MakeCurvePS, which keeps whatever curve it
// had. Red, green and blue hold the plain level in all cases, so the curve can be read from alpha
// alone.
TEST_F(CurveTextureTest, StandAloneCurveTextureCarriesTheCurveInAlpha) {
  const struct {
    const char* name;
    std::vector<vesk::Vector2> points;
    std::vector<std::array<int, 2>> expected;  // (level, alpha)
  } cases[] = {
      {"no points", {}, {{0, 0}, {77, 77}, {255, 255}}},
      {"one point", {{100, 10}}, {{0, 0}, {100, 100}, {255, 255}}},
      {"three points, unsorted", {{255, 255}, {128, 200}, {0, 0}}, {{0, 0}, {64, 113}, {128, 200}, {255, 255}}},
      {"two points", {{50, 20}, {200, 240}}, {{10, 20}, {125, 130}, {230, 240}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<vesk::Texture2D> texture = EditExtensionMethold::CreateCurveTexture(c.points);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(EditExtensionMethold::TextureSize(*texture), (vesk::Vector2Int{256, 1}));
    EXPECT_EQ(texture->wrapMode(), vesk::TextureWrapMode::Clamp);
    const auto pixels = GpuPixels(*texture);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(pixels[i].r, i);
      ASSERT_EQ(pixels[i].g, i);
      ASSERT_EQ(pixels[i].b, i);
    }
    for (auto [level, alpha] : c.expected) EXPECT_EQ(pixels[level].a, alpha) << "at level " << level;
  }

  // It draws the same curve as the spline of the curve builder.
  CurveAlgo spline;
  // Four points leave two inner second derivatives that depend on each other, which the rows above
  // with at most three points do not exercise.
  for (auto [x, y] : {std::array{30, 200}, {90, 40}, {170, 180}, {240, 90}}) spline.AppendPS(x, y);
  spline.MakeCurvePS();
  const std::vector<vesk::Vector2> points = {{30, 200}, {90, 40}, {170, 180}, {240, 90}};
  // The temporary texture lives until the end of this full expression, so it still exists while
  // its pixels are read.
  const auto pixels = GpuPixels(*EditExtensionMethold::CreateCurveTexture(points));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(pixels[i].a, spline.Table[i]) << "at level " << i;
}

// Two points at one x would divide by zero, and NaN or infinity has no place on the level axis.
// The call must answer with a null texture and a logged message, not with a fallback curve.
TEST_F(CurveTextureTest, StandAloneCurveTextureRefusesPointsItCannotFit) {
  const std::vector<std::vector<vesk::Vector2>> refused = {
      {{10, 10}, {10, 50}},
      {{0, 0}, {std::nanf(""), 3}},
      {{0, 0}, {INFINITY, 3}},
  };
  for (const auto& points : refused) {
    vesk::test::LogCapture log;
    EXPECT_EQ(EditExtensionMethold::CreateCurveTexture(points), nullptr);
    EXPECT_TRUE(log.contains("CreateCurveTexture"));
  }
}

}  // namespace
}  // namespace VeskEditEngine::Common::Curve
