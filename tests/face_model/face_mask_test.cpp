/*
 * Checks the three face mask pictures and the size of the panel strip made from them. The pictures
 * are loaded once and then tested in two ways: sampled in the texture layout at points of the
 * canonical face, and drawn through the mesh of a detected face and read at that face's landmarks.
 * Together these show that the pictures, the layout and the detected mesh agree on where a feature
 * lies. The last test also writes pictures for a person to look at.
 */
#include "face_model/face_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "face_fixtures.h"
#include "face_model/detected_face_data.h"
#include "face_model/test_data.h"
#include "mesh_raster.h"
#include "platform/io/image_codec.h"
#include "support/log_capture.h"

namespace {

using face_test::Points;
using vesk::Vector2;
using VeskEditEngine::ComputeFaceMaskSize;
using VeskEditEngine::FaceMaskSize;

// Loads the pictures on first use and hands the same array to later callers. A failed load is
// reported in whichever test asked first and leaves a default-constructed picture in that slot.
const std::array<vesk::Image, 3>& Masks() {
  static const std::array<vesk::Image, 3> masks = [] {
    std::array<vesk::Image, 3> out;
    for (int i = 0; i < 3; ++i) {
      auto image = VeskEditEngine::LoadFaceMaskImage(i);
      EXPECT_TRUE(image.has_value()) << "mask " << i + 1;
      if (image) out[i] = std::move(*image);
    }
    return out;
  }();
  return masks;
}

TEST(FaceMaskSize, PanelsAreAtMost200WideWithThePicturesShape) {
  // The expected panel is half the picture's width, at most 200, with the height scaled to match
  // and rounded down: 401 x 100 gives 200 and 100 * 200 / 401 = 49. A width of 1 halves to 0 and
  // leaves no panel, as do zero and negative widths. In the last row height times 200 does not fit
  // in 32 bits, so the scaling has to cope with larger products.
  const struct {
    vesk::Vector2Int picture;
    FaceMaskSize mask;
    // Width of the whole strip, three panels side by side: 3 * 200 = 600.
    int width;
  } cases[] = {{{1000, 1500}, {200, 300}, 600}, {{300, 200}, {150, 100}, 450}, {{3, 5}, {1, 1}, 3},
               {{401, 100}, {200, 49}, 600},    {{1, 100}, {0, 0}, 0},        {{0, 100}, {0, 0}, 0},
               {{-5, 100}, {0, 0}, 0},          {{100000, 2000000000}, {200, 2000000000 / 500}, 600}};
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeFaceMaskSize(c.picture), c.mask) << c.picture.x << " x " << c.picture.y;
    EXPECT_EQ(ComputeFaceMaskSize(c.picture).width(), c.width);
  }
}

TEST(FaceMaskImages, AreBuiltInResourcesOfOneSize) {
  EXPECT_EQ(VeskEditEngine::FaceMaskImageFile(VeskEditEngine::kFaceMaskImagePaths[2]),
            "textures/Common/Textures/Mask/mask3.png");
  for (const vesk::Image& mask : Masks()) {
    EXPECT_EQ(mask.width, 512);
    EXPECT_EQ(mask.height, 512);
    // Alpha is the fourth byte of each pixel. ASSERT stops at the first wrong one; EXPECT could
    // report up to 262144 failures per picture.
    for (size_t i = 3; i < mask.rgba.size(); i += 4) ASSERT_EQ(mask.rgba[i], 255);
  }
  // The capture has to exist before the call that logs. Index 3 is the first one past the last
  // picture.
  vesk::test::LogCapture log;
  EXPECT_FALSE(VeskEditEngine::LoadFaceMaskImage(3).has_value());
  EXPECT_TRUE(log.contains("Face mask image 3 does not exist"));
}

// Each channel marks its region where the canonical face has that feature.
TEST(FaceMaskImages, MarkTheirRegionsInTheFaceLayout) {
  const Points L = face_test::CanonicalLandmarks();
  auto mid = [](Vector2 a, Vector2 b) { return (a + b) * 0.5f; };
  // Regions without a landmark of their own are reached by offsets given as fractions of these two
  // lengths, so they follow the proportions of the face instead of fixed distances.
  const float eye = Vector2::Distance(L[52], L[55]), nose = Vector2::Distance(L[82], L[83]);
  const Vector2 forehead(0, L[37].y + 20), cheek = mid(L[4], L[82]), pupil = L[74], brow = mid(L[35], L[65]);
  const Vector2 nostril = mid(L[47], L[48]) + Vector2(0, 0.2f * Vector2::Distance(L[47], L[48]));
  const Vector2 upperLip = mid(L[87], L[98]), mouth = mid(L[98], L[102]), chin = mid(L[93], L[16]);
  // The y axis points up here, so the negative offset goes down from the lower lid by 0.45 of the
  // eye's width.
  const Vector2 underEye = L[73] + Vector2(0, -0.45f * eye), crowsFeet = L[52] + Vector2(-0.42f * eye, -0.04f * eye);
  const Vector2 fold = mid(L[82] + Vector2(-0.3f * nose, -0.1f * nose), L[84] + Vector2(-0.22f * nose, -0.3f * nose)) +
                       Vector2(-0.09f * nose, 0);
  // A little beyond the contour on landmark 0's side, where the skin region must already have
  // ended.
  const Vector2 outside = L[0] + Vector2(-12, 0);
  // The unmarked rows matter as much as the marked ones: a channel filled from edge to edge would
  // pass each row that expects a mark. Neighbouring features, such as the lip and the mouth
  // opening, are tested against each other's channel.
  const struct {
    int mask, channel;
    const char* what;
    Vector2 at;
    bool marked;
  } rows[] = {
      {0, 0, "skin: forehead", forehead, true}, {0, 0, "skin: cheek", cheek, true},   {0, 0, "skin: chin", chin, true},
      {0, 0, "skin: pupil", pupil, false},      {0, 0, "skin: brow", brow, false},     {0, 0, "skin: nostril", nostril, false},
      {0, 0, "skin: lip", upperLip, false},     {0, 0, "skin: outside", outside, false},
      {0, 1, "mask1 green", cheek, false},      {0, 2, "mask1 blue", cheek, false},
      {1, 0, "under eye", underEye, true},      {1, 0, "under eye: cheek", cheek, false},
      {1, 1, "fold", fold, true},               {1, 1, "eye corner", crowsFeet, true}, {1, 1, "lines: cheek", cheek, false},
      {1, 2, "T-zone: forehead", forehead, true}, {1, 2, "T-zone: bridge", L[44], true}, {1, 2, "T-zone: chin", chin, true},
      {1, 2, "T-zone: cheek", cheek, false},
      {2, 0, "lips", upperLip, true},           {2, 0, "lips: mouth", mouth, false},   {2, 0, "lips: cheek", cheek, false},
      {2, 1, "mouth", mouth, true},             {2, 1, "mouth: lip", upperLip, false},
      {2, 2, "eyes", pupil, true},              {2, 2, "eyes: right", L[77], true},    {2, 2, "eyes: forehead", forehead, false},
  };
  for (const auto& row : rows) {
    // The point is first carried from canonical face units into the texture layout, because the
    // masks are painted there.
    const float value = face_test::SampleChannel(Masks()[row.mask], face_test::CanonicalToUV(row.at), row.channel);
    if (row.marked) EXPECT_GT(value, 0.9f) << row.what;
    else EXPECT_LT(value, 0.1f) << row.what;
  }
}

TEST(FaceMaskImages, AreFeatheredWithoutHardEdges) {
  for (int m = 0; m < 3; ++m) {
    const vesk::Image& mask = Masks()[m];
    int steepest = 0;
    for (int y = 1; y < mask.height; ++y)
      for (int x = 1; x < mask.width; ++x)
        for (int c = 0; c < 3; ++c) {
          const int here = mask.pixel(x, y)[c];
          // Looking just left and up compares a pair of neighbours once. A ramp from 0 to 255 with
          // steps below 100 needs at least three steps.
          steepest = std::max({steepest, std::abs(here - mask.pixel(x - 1, y)[c]), std::abs(here - mask.pixel(x, y - 1)[c])});
        }
    EXPECT_LT(steepest, 100) << "mask " << m + 1 << ": a step of " << steepest << " between neighbours";
  }
}

// The whole chain on a real detection: the mesh laid over the portrait's face carries each
// mask region onto the matching feature. Pictures for review go to the test output.
TEST(FaceMaskImages, LandOnTheFeaturesOfARealFace) {
  const VeskEditEngine::NativeFacesData datas = VeskEditEngine::TestData(VeskEditEngine::PhotoName::模特图);
  std::vector<VeskEditEngine::VeskFaceFeature> faces;
  std::vector<VeskEditEngine::FaceMeshData> meshes;
  VeskEditEngine::DetectedFaceData(datas, {face_test::kPortraitSize, face_test::kPortraitSize}, faces, meshes);
  // Has to stop the test on failure, because faces[0] and meshes[0] are read below.
  ASSERT_EQ(faces.size(), 1u);
  const Points& L = faces[0].OrgPoints;
  std::array<vesk::Image, 3> laid;
  for (int m = 0; m < 3; ++m) {
    // Each mask gets its own black picture, so the channels of one cannot cover those of another.
    laid[m] = face_test::BlankImage(face_test::kPortraitSize, face_test::kPortraitSize);
    face_test::DrawTexturedMesh(laid[m], meshes[0].vertices, meshes[0].uvs, meshes[0].triangles, Masks()[m]);
  }
  auto mid = [](Vector2 a, Vector2 b) { return (a + b) * 0.5f; };
  EXPECT_GT(face_test::ChannelAt(laid[0], mid(L[4], L[82]), 0), 0.9f) << "skin on the cheek";
  EXPECT_GT(face_test::ChannelAt(laid[0], mid(L[30], L[83]), 0), 0.9f) << "skin on the other cheek";
  EXPECT_LT(face_test::ChannelAt(laid[0], L[74], 0), 0.1f) << "no skin on the pupil";
  EXPECT_GT(face_test::ChannelAt(laid[2], L[74], 2), 0.9f) << "eye on the left pupil";
  EXPECT_GT(face_test::ChannelAt(laid[2], L[77], 2), 0.9f) << "eye on the right pupil";
  EXPECT_GT(face_test::ChannelAt(laid[2], mid(L[98], L[102]), 1), 0.9f) << "mouth between the inner lips";
  EXPECT_GT(face_test::ChannelAt(laid[2], mid(L[87], L[98]), 0), 0.8f) << "lip on the (thin) upper lip";
  EXPECT_GT(face_test::ChannelAt(laid[1], L[44], 2), 0.9f) << "T-zone on the nose bridge";

  // Review: the portrait (when cached) with the mesh and the regions over it, and the face
  // mask's three panels as the scene renders them.
  vesk::Image review = face_test::BlankImage(face_test::kPortraitSize, face_test::kPortraitSize, 90);
  std::ifstream photo(std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png", std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(photo)), std::istreambuf_iterator<char>());
  if (auto decoded = vesk::DecodeImage(bytes, {}, "astronaut.png"); decoded && decoded->width == face_test::kPortraitSize &&
                                                                     decoded->height == face_test::kPortraitSize)
    review = std::move(*decoded);
  // Copied before the mesh edges are drawn, so the tinted picture stays free of lines.
  vesk::Image regions = review;
  for (int y = 0; y < regions.height; ++y)
    for (int x = 0; x < regions.width; ++x) {
      uint8_t* px = regions.pixel(x, y);
      // Lips tint red, the mouth green, and blue is shared by the skin at half strength and the
      // eyes at full strength.
      const float tint[3] = {laid[2].pixel(x, y)[0] / 255.0f, laid[2].pixel(x, y)[1] / 255.0f,
                             laid[0].pixel(x, y)[0] / 255.0f * 0.5f + laid[2].pixel(x, y)[2] / 255.0f};
      // The cap is needed before the cast to a byte: a white pixel under a full tint gives 255 *
      // 0.6 + 160 = 313.
      for (int c = 0; c < 3; ++c) px[c] = static_cast<uint8_t>(std::min(255.0f, px[c] * 0.6f + 160 * tint[c]));
    }
  const uint8_t kEdge[4] = {255, 255, 0, 255};
  face_test::DrawMeshEdges(review, meshes[0].vertices, meshes[0].triangles, kEdge);
  face_test::WriteReviewImage("face_mesh_on_portrait.png", review);
  face_test::WriteReviewImage("face_masks_on_portrait.png", regions);

  const FaceMaskSize size = ComputeFaceMaskSize({face_test::kPortraitSize, face_test::kPortraitSize});
  vesk::Image panels = face_test::BlankImage(size.width(), size.height);
  // For this square picture a panel is 200 x 200, so the vertices shrink by 200 / 512 = 0.390625.
  // The texture coordinates stay as they are.
  const float scale = static_cast<float>(size.panelWidth) / face_test::kPortraitSize;
  std::vector<vesk::Vector3> small;
  for (const auto& v : meshes[0].vertices) small.push_back(v * scale);
  for (int i = 0; i < 3; ++i) {
    vesk::Image panel = face_test::BlankImage(size.panelWidth, size.height);
    face_test::DrawTexturedMesh(panel, small, meshes[0].uvs, meshes[0].triangles, Masks()[i]);
    // Copies row by row because a strip row is three panel rows long. A panel row is 4 * 200 = 800
    // bytes and starts at x = 0, 200 or 400.
    for (int y = 0; y < size.height; ++y)
      std::copy_n(panel.pixel(0, y), 4 * size.panelWidth, panels.pixel(i * size.panelWidth, y));
  }
  face_test::WriteReviewImage("face_mask_panels.png", panels);
}

}  // namespace
