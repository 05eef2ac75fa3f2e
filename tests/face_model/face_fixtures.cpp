/*
 * Supplies the face tests with landmark lists, the points derived from them, and small geometry
 * and picture helpers. Landmarks come from the editor sample or from the canonical face's text
 * file; Extended runs them through CalExtendPoints, and CanonicalToUV builds on both to place a
 * point in the texture layout. Problems found while loading or extending are recorded as failed
 * expectations, so a helper still returns a list and the calling test goes on.
 */
#include "face_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "face_model/extend_points.h"
#include "face_model/test_data.h"
#include "face_model/vesk_face_feature.h"
#include "platform/io/image_codec.h"

namespace face_test {

Points PortraitLandmarks(int face) {
  Points points;
  const auto& sample = VeskEditEngine::kEditorLandmarkSample;
  for (int j = 0; j < 106; ++j) {
    // A face takes 212 floats, x and y in turn. Subtracting 0.5 moves the origin to the picture's
    // centre: 0.75 becomes 0.25 * 512 = 128.
    const float x = sample[212 * face + 2 * j], y = sample[212 * face + 2 * j + 1];
    points.emplace_back((x - 0.5f) * kPortraitSize, (y - 0.5f) * kPortraitSize);
  }
  return points;
}

Points CanonicalLandmarks() {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/tools/facemesh/data/canonical_face.txt");
  Points points(106);
  std::string line;
  int read = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int index;
    float x, y;
    // The index is range-checked before it is used. A line that does not parse adds nothing to the
    // count, so the expectation below reports it; a file that cannot be opened gives a count of 0
    // and 106 untouched points.
    if (fields >> index >> x >> y && index >= 0 && index < 106) {
      points[index] = {x, y};
      ++read;
    }
  }
  EXPECT_EQ(read, 106) << "canonical_face.txt is incomplete";
  return points;
}

Vector2 CanonicalToUV(Vector2 p) {
  // Kept after the first call, since building it reads the file. The bounding box must span the
  // 612 extended points, not just the 106 landmarks, because the layout covers the extended ones.
  static const Points E = Extended(CanonicalLandmarks());
  float minX = E[0].x, maxX = E[0].x, minY = E[0].y, maxY = E[0].y;
  for (Vector2 q : E) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  return {0.2380f + (p.x - minX) / (maxX - minX) * (0.7464f - 0.2380f),
          0.2848f + (p.y - minY) / (maxY - minY) * (0.7817f - 0.2848f)};
}

Points Extended(const Points& landmarks) {
  VeskEditEngine::VeskFaceFeature feature;
  feature.OrgPoints = landmarks;
  EXPECT_TRUE(VeskEditEngine::CalExtendPoints(feature));
  return feature.ExtentionFaceMaskPoints1;
}

Points Turned(const Points& points, Vector2 centre, double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180, c = std::cos(a), s = std::sin(a);
  Points out;
  for (Vector2 p : points) {
    const double x = p.x - centre.x, y = p.y - centre.y;
    // With y up, positive degrees turn counterclockwise: 90 degrees about the origin takes (1, 0)
    // to (0, 1).
    out.emplace_back(static_cast<float>(centre.x + x * c - y * s), static_cast<float>(centre.y + x * s + y * c));
  }
  return out;
}

double Cross(Vector2 a, Vector2 b, Vector2 c) {
  return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
         (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

void WriteReviewImage(const std::string& name, const vesk::Image& image) {
  const char* env = std::getenv("VESK_TEST_OUTPUT");
  const std::filesystem::path dir = env && *env ? std::filesystem::path(env) : std::filesystem::path(VESK_SOURCE_DIR) / "out";
  std::error_code ignored;
  std::filesystem::create_directories(dir / "face_model", ignored);
  const std::vector<uint8_t> bytes = vesk::EncodePng(image);
  std::ofstream out(dir / "face_model" / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

vesk::Image BlankImage(int width, int height, uint8_t grey) {
  vesk::Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(static_cast<size_t>(width) * height * 4, grey);
  // The fill above also wrote the grey into alpha, so every fourth byte is set back to opaque.
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

}  // namespace face_test
