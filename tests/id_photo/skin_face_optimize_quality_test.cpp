/*
 * Draws face optimisation on one synthetic face and measures the result region by region. The
 * face, the rig that draws and the stage are made once and shared by the tests, so the strengths
 * are reset before each test and again before each single-setting picture. A test sets strengths,
 * draws, and compares the result with the untouched picture through a pixel mask: as a largest
 * difference, or as a mean over the masked pixels. The tests skip when the face cannot be built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "id_photo/id_photo_face_optimize.h"
#include "skin_fixtures.h"
#include "support/gl_test_context.h"

namespace skin_test {
namespace {

using VeskEditEngine::IDPhoto::IDPhotoFaceOptimize;

// Side of the square face in pixels. Region masks are indexed y * kSize + x, and the pixel radii
// and crops below are chosen for this size.
constexpr int kSize = 600;

// A synthetic face with dark spots, red veins, T-zone shine, dark circles and deepened folds.
class FaceOptimizeQualityTest : public vesk::test::GlTest {
 protected:
  static void SetUpTestSuite() {
    // Suite set-up runs before any test's own SetUp, so the GL context is asked for here, ahead of
    // the rig and stage.
    vesk::test::GlContext();
    if (auto f = SyntheticFace(kSize, {.spots = true, .shine = true, .darkCircles = true, .folds = true, .veins = true})) {
      face = new Face(std::move(*f));
      rig = new StageRig(*face);
      stage = new IDPhotoFaceOptimize();
      rig->PrepareFaceOptimize(*stage);
    }
  }
  // Goes in reverse order of creation, since the rig was built from the face. Without a face the
  // pointers are null and delete does nothing.
  static void TearDownTestSuite() {
    delete stage;
    delete rig;
    delete face;
    stage = nullptr, rig = nullptr, face = nullptr;
  }
  void SetUp() override {
    GlTest::SetUp();
    // The skip returns from SetUp, so the null stage is not touched and the test body does not
    // run.
    if (!face) GTEST_SKIP() << "face-mask images unavailable";
    stage->Reset();
  }

  // Resets first, so the picture shows this one setting and nothing left from an earlier call.
  Image With(const std::string& property, float value) {
    stage->Reset();
    stage->SetFaceOptimizeParames(property, value);
    return rig->RunFaceOptimize(*stage);
  }

  // Pixels within `radius` of any of the points.
  static Region Near(const std::vector<vesk::Vector2>& points, float radius) {
    // The radius is inclusive: around a whole-pixel point, radius 2 marks 13 pixels. No points
    // give an empty region.
    Region r(size_t(kSize) * kSize, false);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        for (const vesk::Vector2 p : points) {
          if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= radius * radius) r[size_t(y) * kSize + x] = true;
        }
      }
    }
    return r;
  }

  // Static because gtest makes a new fixture object for each test.
  static Face* face;
  static StageRig* rig;
  static IDPhotoFaceOptimize* stage;
};
Face* FaceOptimizeQualityTest::face = nullptr;
StageRig* FaceOptimizeQualityTest::rig = nullptr;
IDPhotoFaceOptimize* FaceOptimizeQualityTest::stage = nullptr;

TEST_F(FaceOptimizeQualityTest, StrengthsAtZeroCopyAndEveryStrengthStaysInsideTheFaceMask) {
  EXPECT_EQ(MaxDifference(rig->RunFaceOptimize(*stage), face->picture), 0);
  for (const auto property : IDPhotoFaceOptimize::kStrengthProperties) stage->SetFaceOptimizeParames(property, 1.0f);
  const Image all = rig->RunFaceOptimize(*stage);
  vesk::test::WriteForReview("skin_face_optimize_all", SideBySide(face->picture, all));
  // Without this, a stage that drew no change at all would pass the mask check below.
  EXPECT_GT(MaxDifference(all, face->picture), 10);
  EXPECT_EQ(MaxDifference(all, face->picture, face->regions.outsideMask), 0);
}

TEST_F(FaceOptimizeQualityTest, SpotRemovalTakesOutMostOfTheSpotContrast) {
  ASSERT_GE(face->spots.size(), 4u);
  const Image cleared = With("_Smooth", 1.0f);
  vesk::test::WriteForReview("skin_spots", SideBySide(Crop(face->picture, 150, 150, 300, 200), Crop(cleared, 150, 150, 300, 200)));
  // Mean brightness of the ring around a spot minus that of its core, averaged over the spots;
  // positive while spots are darker than their skin. A ring at 180 and a core at 150 give 30.
  auto contrast = [&](const Image& image) {
    double sum = 0;
    for (const vesk::Vector2 s : face->spots) {
      const Region core = Near({s}, 2.0f);
      Region ring = Near({s}, 14.0f);
      const Region inner = Near({s}, 10.0f);
      // Leaves pixels more than 10 and at most 14 px from the centre, so the spot's rim counts
      // neither as core nor as skin.
      for (size_t i = 0; i < ring.size(); ++i) ring[i] = ring[i] && !inner[i];
      sum += Mean(ring, kSize, [&](int x, int y) { return Luma(image, x, y); }) -
             Mean(core, kSize, [&](int x, int y) { return Luma(image, x, y); });
    }
    return sum / face->spots.size();
  };
  const double before = contrast(face->picture), after = contrast(cleared);
  std::printf("spot removal 1.0: contrast %.1f -> %.1f (%.0f %% removed)\n", before, after, 100 * (1 - after / before));
  // Spots must be clearly visible to begin with, or the ratio below would mean little. From 30,
  // the contrast has to fall to 9 or less.
  EXPECT_GT(before, 20.0);
  EXPECT_LE(after, 0.3 * before);

  // Plain skin (no spots, veins or retouching regions of its own) is left nearly alone.
  const FaceRegions& r = face->regions;
  Region plain = r.skinInterior;
  const Region spots = Near(face->spots, 16.0f), veins = Near(face->veins, 8.0f);
  for (size_t i = 0; i < plain.size(); ++i) {
    plain[i] = plain[i] && !spots[i] && !veins[i] && std::max({r.underEye.v[i], r.folds.v[i], r.tZone.v[i]}) < 0.01f;
  }
  // Absolute differences, so lighter and darker pixels cannot cancel out.
  const double change = Mean(plain, kSize, [&](int x, int y) { return std::abs(Luma(cleared, x, y) - Luma(face->picture, x, y)); });
  EXPECT_LT(change, 1.5);
}

// One setting, the region it acts on, what is measured there and which way it must move.
struct Direction {
  const char* property;
  float strength;
  const char* region;
  // A name the measuring lambda does not know is measured as luminance.
  const char* measure;
  double minChange;  // signed: the mean must move at least this far in this direction
};

TEST_F(FaceOptimizeQualityTest, EachSettingMovesItsRegionTheRightWay) {
  const FaceRegions& r = face->regions;
  auto region = [&](const std::string& name) -> Region {
    if (name == "under-eye") return Above(r.underEye, 0.5f);
    if (name == "teeth") return Above(r.teeth, 0.6f);
    if (name == "shine") return Near(face->shine, 3.0f);
    if (name == "t-zone") return And(Above(r.tZone, 0.6f), Above(r.skin, 0.9f));
    if (name == "eyes") return Above(r.eyes, 0.5f);
    if (name == "veins") return Near(face->veins, 0.5f);
    Region out(size_t(kSize) * kSize, false);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const size_t i = size_t(y) * kSize + x;
        // Taken at pixel centres. Folds and eye corners share one weight map and are told apart by
        // v: rows up to 323 are folds, rows from 360 eye corners, and those between belong to
        // neither. Face sides are columns up to 179 and from 420.
        const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;  // canonical face coordinates
        if (name == "folds") out[i] = r.folds.v[i] > 0.5f && v < 0.54f;
        if (name == "eye corners") out[i] = r.folds.v[i] > 0.5f && v > 0.6f;
        if (name == "face sides") out[i] = r.skin.v[i] > 0.95f && std::abs(u - 0.5f) > 0.2f && v < 0.6f;
      }
    }
    return out;
  };
  auto measure = [](const std::string& name, const Image& image, const Region& where) {
    // Divided by the pixel count to compare with a fixed limit; the floor of 1 avoids dividing by
    // zero.
    if (name == "edge energy") return GradientEnergy(image, where) / std::max<size_t>(Count(where), 1);
    return Mean(where, image.width, [&](int x, int y) -> double {
      if (name == "saturation") return 100.0 * Saturation(image, x, y);
      // The red-difference (Cr) formula without its offset: 0 for grey, about 35.7 for red 200 at
      // luma 150.
      if (name == "red chroma") return 0.713 * (image.pixel(x, y)[0] - Luma(image, x, y));
      return Luma(image, x, y);
    });
  };
  const std::vector<Direction> rows = {
      {"_heiyanquan", 1, "under-eye", "luminance", 4},
      {"_Yandai", 1, "under-eye", "luminance", 1},
      {"_whiteTooth", 1, "teeth", "luminance", 6},
      {"_whiteTooth", 1, "teeth", "saturation", -8},
      {"_quyouguang", 1, "shine", "luminance", -8},
      {"_Falingwen", 1, "folds", "luminance", 4},
      {"_Yuweiwen", 1, "eye corners", "luminance", 4},
      {"_HighLight", 1, "t-zone", "luminance", 4},
      {"_HighLight", -1, "t-zone", "luminance", -4},
      {"_ShadowLight", 1, "face sides", "luminance", -4},
      {"_ShadowLight", -1, "face sides", "luminance", 4},
      {"_shapenEye", 1, "eyes", "edge energy", 1},
      {"_hongxuesi", 1, "veins", "red chroma", -4},
  };
  for (const Direction& row : rows) {
    const Region where = region(row.region);
    // Also stops a misspelt region name, which yields an empty mask.
    ASSERT_GT(Count(where), 50u) << row.region;
    const Image after = With(row.property, row.strength);
    const double before = measure(row.measure, face->picture, where), now = measure(row.measure, after, where);
    const double change = now - before;
    std::printf("%s %+.0f: %s %s %.2f -> %.2f\n", row.property, row.strength, row.region, row.measure, before, now);
    // The sign picks the side of the limit: with 4, a move from 150 to 155 passes and 150 to 145
    // fails; with -8 the mean must drop by at least 8.
    if (row.minChange > 0) {
      EXPECT_GE(change, row.minChange) << row.property << " " << row.strength << " on " << row.region;
    } else {
      EXPECT_LE(change, row.minChange) << row.property << " " << row.strength << " on " << row.region;
    }
    // Outside the face mask nothing moves, whatever the setting.
    EXPECT_EQ(MaxDifference(after, face->picture, face->regions.outsideMask), 0) << row.property;
  }
}

}  // namespace
}  // namespace skin_test
