// The warp on real landmarks: identity at 0, confined to the mesh, no fold-over, the
// person mask warped exactly as the picture, and the float-texture path where the device
// has few vertex uniforms.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "reshape_fixtures.h"
#include "reshaping/deformation_settings.h"
#include "reshaping/id_photo_deformation.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace {

using namespace VeskEditEngine::IDPhoto;
using namespace reshape_test;

class ReshapeWarp : public vesk::test::GlTest {};

Image Picture() {
  std::string why;
  if (auto portrait = SamplePortrait(why)) return *portrait;
  return Pattern(kPortraitSize, kPortraitSize);
}

void SetAll(IDPhotoDeformation& stage, float v) {
  for (std::string_view name : DeformationSettingNames()) stage.SetDeformationValue(std::string(name), v);
}

// The vertices of the mesh's outer ring (the circle points), in order around it.
Points Ring(WarpRig& rig) {
  const Points rest = rig.RestVertices();
  const std::vector<Vector2> uv2 = rig.stage().currentDeformationChildComponent->DeformationMesh()->uv2();
  Points ring;
  for (size_t k = 0; k < uv2.size(); ++k) {
    if (std::max(std::abs(uv2[k].x - 0.5f), std::abs(uv2[k].y - 0.5f)) > 0.499f) ring.push_back(rest[k]);
  }
  const Vector2 c = (ring[0] + ring[1] + ring[2] + ring[3]) * 0.25f;
  std::sort(ring.begin(), ring.end(), [&](Vector2 a, Vector2 b) {
    return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
  });
  return ring;
}

bool InsideConvex(const Points& polygon, Vector2 p) {
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Vector2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x) < 0) return false;
  }
  return true;
}

// The smallest ratio of warped to undistorted signed area over all triangles: below 0 a
// triangle flipped, below 0.2 it lost more than 80 % of its area.
double WorstAreaRatio(const Points& rest, const Points& warped, const std::vector<int>& triangles) {
  const auto area = [](Vector2 a, Vector2 b, Vector2 c) {
    return double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x);
  };
  double worst = 1e9;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const int i = triangles[t], j = triangles[t + 1], k = triangles[t + 2];
    const double before = area(rest[i], rest[j], rest[k]);
    if (std::abs(before) < 1e-9) continue;
    const double r = area(warped[i], warped[j], warped[k]) / before;
    worst = std::min(worst, r);
  }
  return worst;
}

TEST_F(ReshapeWarp, AllSettingsAtZeroCopyThePicture) {
  const Image picture = Picture();
  WarpRig rig(picture, FaceOf(SampleLandmarks(0)));
  ASSERT_TRUE(rig.masksLoaded());
  SetAll(rig.stage(), 0.7f);
  SetAll(rig.stage(), 0);
  const auto out = rig.Run();
  EXPECT_TRUE(vesk::test::ImagesNear("reshape-zero", out.picture, picture, 1, 0.01));
}

// Every named setting at +1 and -1 changes the picture, only inside the mesh's outer ring,
// and leaves the ring itself where it was.
TEST_F(ReshapeWarp, EverySettingMovesThePictureInsideTheRingOnly) {
  const Image picture = Pattern(kPortraitSize, kPortraitSize);
  WarpRig rig(picture, FaceOf(SampleLandmarks(0)));
  const Points ring = Ring(rig);
  ASSERT_EQ(ring.size(), 8u);
  for (std::string_view name : DeformationSettingNames()) {
    for (float v : {1.0f, -1.0f}) {
      rig.stage().Reset();
      rig.stage().SetDeformationValue(std::string(name), v);
      const auto out = rig.Run();
      size_t changed = 0, outside = 0;
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          bool differs = false;
          for (int c = 0; c < 4; ++c) differs |= std::abs(out.picture.pixel(x, y)[c] - picture.pixel(x, y)[c]) > 1;
          if (!differs) continue;
          ++changed;
          if (!InsideConvex(ring, {x + 0.5f, y + 0.5f})) ++outside;
        }
      }
      EXPECT_GT(changed, 20u) << name << " " << v << " does not change the picture";
      EXPECT_EQ(outside, 0u) << name << " " << v;
      const Points warped = rig.WarpedVertices(), rest = rig.RestVertices();
      ASSERT_EQ(warped.size(), rest.size());
      const std::vector<Vector2>& uv2 = rig.stage().currentDeformationChildComponent->DeformationMesh()->uv2();
      for (size_t k = 0; k < rest.size(); ++k) {
        if (std::max(std::abs(uv2[k].x - 0.5f), std::abs(uv2[k].y - 0.5f)) < 0.499f) continue;  // not on the ring
        EXPECT_NEAR(Vector2::Distance(warped[k], rest[k]), 0, 1e-3f) << name << " moves ring vertex " << k;
      }
    }
  }
}

struct FaceCase {
  const char* name;
  Points landmarks;
};

// The stage draws the mesh over the face and a plain copy around its outer ring; together
// they must cover the whole target, whether the ring runs past the picture (the sample
// face) or lies well inside it (the same face at a quarter of its size, and turned).
TEST_F(ReshapeWarp, TheMeshAndItsSurroundDrawEveryPixel) {
  const Image picture = Pattern(kPortraitSize, kPortraitSize);
  const auto shrunk = [](Points points) {
    const Vector2 c{kPortraitSize * 0.4f, kPortraitSize * 0.55f};
    for (Vector2& p : points) p = c + (p - c) * 0.25f;
    return points;
  };
  for (const FaceCase& face : {FaceCase{"sample", SampleLandmarks(0)}, FaceCase{"small", shrunk(SampleLandmarks(0))},
                               FaceCase{"small turned", Turned(shrunk(SampleLandmarks(0)), 30)}}) {
    WarpRig rig(picture, FaceOf(face.landmarks));
    ASSERT_TRUE(rig.stage().warps()) << face.name;
    rig.stage().SetDeformationValue("xiaolian", 1);
    const auto out = rig.Run();
    size_t undrawn = 0;
    for (const Image* image : {&out.picture, &out.mask}) {
      for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) undrawn += image->pixel(x, y)[3] != 255;
      }
    }
    EXPECT_EQ(undrawn, 0u) << face.name;
  }
}

TEST_F(ReshapeWarp, NoTriangleFoldsOnRealTurnedAndMirroredFaces) {
  const FaceCase faces[] = {{"portrait", SampleLandmarks(0)},
                            {"mirror", SampleLandmarks(1)},
                            {"turned 30", Turned(SampleLandmarks(0), 30)}};
  const std::vector<std::string_view> names(DeformationSettingNames().begin(), DeformationSettingNames().end());
  for (const FaceCase& face : faces) {
    WarpRig rig(Pattern(kPortraitSize, kPortraitSize), FaceOf(face.landmarks));
    ASSERT_TRUE(rig.stage().warps()) << face.name;
    const Points rest = rig.RestVertices();
    const std::vector<int>& triangles = rig.stage().currentDeformationChildComponent->DeformationMesh()->triangles();
    const auto check = [&](const std::string& what) {
      const Points warped = rig.WarpedVertices();
      ASSERT_EQ(warped.size(), rest.size());
      EXPECT_GE(WorstAreaRatio(rest, warped, triangles), 0.2) << face.name << ": " << what;
    };
    for (std::string_view name : names) {
      for (float v : {1.0f, -1.0f}) {
        rig.stage().Reset();
        rig.stage().SetDeformationValue(std::string(name), v);
        check(std::string(name) + " " + std::to_string(v));
      }
    }
    std::mt19937 random(12);
    std::uniform_real_distribution<float> value(-1, 1);
    for (int combination = 0; combination < 200; ++combination) {
      rig.stage().Reset();
      for (std::string_view name : names) rig.stage().SetDeformationValue(std::string(name), value(random));
      check("random combination " + std::to_string(combination));
    }
  }
}

// A mask of the picture's size is drawn in one pass with the picture (two targets); one
// of another size on its own. Both must warp exactly as the picture does.
TEST_F(ReshapeWarp, PersonMaskIsWarpedExactlyAsThePicture) {
  // A soft-edged person mask; the picture is its negative, so a mask drawn from the
  // picture's texture (or into the picture's target) shows.
  Image mask{256, 256, std::vector<uint8_t>(256 * 256 * 4, 255)};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const float r = std::hypot(x - 128.0f, (y - 150.0f) * 0.8f);
      mask.pixel(x, y)[0] = mask.pixel(x, y)[1] = mask.pixel(x, y)[2] =
          uint8_t(std::clamp((100 - r) * 8, 0.0f, 255.0f)) ^ uint8_t(((x / 4 + y / 4) % 2) * 40);
    }
  }
  const auto run = [&](const Image& picture) {
    WarpRig rig(picture, FaceOf(SampleLandmarks(0, picture.width, picture.height)), &mask);
    for (const char* name : {"xiaolian", "yandaxiao", "liankuan", "zuidaxiao"}) rig.stage().SetDeformationValue(name, 1);
    return rig.Run();
  };
  const auto negative = [](Image image) {
    for (size_t i = 0; i < image.rgba.size(); ++i) {
      if (i % 4 != 3) image.rgba[i] = uint8_t(255 - image.rgba[i]);
    }
    return image;
  };
  const auto together = run(negative(GreyOf(mask)));
  EXPECT_GT(CountDifferent(together.mask, mask, 1), 50u);
  EXPECT_TRUE(vesk::test::ImagesNear("reshape-mask", negative(GreyOf(together.mask)), together.picture, 1, 0.05));
  // The same face on a picture twice the mask's size: the mask alone, through the same
  // mesh, comes out as it did beside the picture.
  const auto alone = run(Pattern(512, 512));
  EXPECT_TRUE(vesk::test::ImagesNear("reshape-mask-alone", alone.mask, together.mask, 1, 0.05));
}

TEST_F(ReshapeWarp, FewVertexUniformsGiveTheSamePicture) {
  EXPECT_GT(WarpShaderUniformVectors(), 256) << "the texture path would not be needed on a minimal device";
  const Image picture = Picture();
  const auto render = [&](int budget) {
    SetWarpVertexUniformBudget(budget);
    WarpRig rig(picture, FaceOf(SampleLandmarks(0)));
    for (const char* name : {"xiaolian", "yandaxiao", "yangzuijiao", "shoubiyi", "face_type_nvshen"}) {
      rig.stage().SetDeformationValue(name, 0.8f);
    }
    auto out = rig.Run();
    const bool inTexture = rig.stage().currentDeformationChildComponent->DeformationMaterial()->IsKeywordEnabled(
        DeformationChildComponent::kParasInTextureKeyword);
    SetWarpVertexUniformBudget(0);
    return std::make_pair(out.picture, inTexture);
  };
  const auto [uniforms, uniformsInTexture] = render(0);
  const auto [texture, textureInTexture] = render(256);
  EXPECT_FALSE(uniformsInTexture);
  EXPECT_TRUE(textureInTexture);
  EXPECT_GT(CountDifferent(uniforms, picture, 2), 100u);
  EXPECT_TRUE(vesk::test::ImagesNear("reshape-uniform-budget", texture, uniforms, 1, 0.01));
}

TEST_F(ReshapeWarp, BadTablesAndUnusableFacesPassThePictureThrough) {
  const Image picture = Pattern(256, 256);
  struct Case {
    const char* name;
    std::string table;  // empty: the built-in one
    Points landmarks;
    const char* logged;
  } cases[] = {
      {"missing key", "face_type_normal#1,0,0,0,0:common#2,0,0,0,1", SampleLandmarks(0, 256, 256), "no \"nose_type_normal\""},
      {"point outside", "face_type_normal#300,0,0:nose_type_normal#1,0,0:common#2,0,0", SampleLandmarks(0, 256, 256),
       "outside 0..276"},
      {"unreadable", "face_type_normal#a,b,c", SampleLandmarks(0, 256, 256), "does not read"},
      {"degenerate face", "", Points(106, Vector2{3, 4}), "too small or degenerate"},
  };
  for (const Case& c : cases) {
    vesk::test::LogCapture log;
    // The stage reads its table at construction; a replaced text is decoded at Prepare.
    WarpRig probe(picture, FaceOf(SampleLandmarks(0, 256, 256)));
    IDPhotoDeformation& stage = probe.stage();
    if (!c.table.empty()) {
      stage.faceDeformationParaDict.clear();
      stage.DeformationAsset = c.table;
    }
    stage.Prepare({256, 256}, FaceOf(c.landmarks), nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(stage.warps()) << c.name;
    EXPECT_TRUE(log.contains(c.logged)) << c.name;
    stage.SetDeformationValue("xiaolian", 1);
    const auto out = probe.Run();
    EXPECT_EQ(MaxDifference(out.picture, picture), 0) << c.name;
  }
}

}  // namespace
