/*
 * Paints the masks by asking, for each pixel of the mesh layout, how far the matching point of the
 * face lies from a set of regions. The regions are convex hulls of landmark groups and discs round
 * single points, built once per call before the pixel loop, and Near and Disc turn a distance into
 * a weight. The movable channel alone is measured in layout coordinates; the other eight use face
 * positions, with their lengths scaled by D.
 */
#include "generator/reshaping_masks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "face_model/default_face_data.h"
#include "face_model/model_mesh_layout.h"
#include "generator/shapes.h"

namespace reshaping {
namespace {

using facemesh::PolygonDistance;
using facemesh::Soft;

// The convex hull of some points, counter-clockwise.
std::vector<Vector2> HullOf(std::vector<Vector2> p) {
  // Monotone chain: the points, sorted by x and then y, are walked forwards for one half of the
  // outline and backwards for the other. A point that makes no left turn is dropped, so duplicates
  // and points along a straight edge vanish. The input must not be empty, because p.size() - 1 is
  // unsigned.
  std::sort(p.begin(), p.end(), [](Vector2 a, Vector2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  const auto cross = [](Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
  std::vector<Vector2> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  // The bound t keeps the backward walk from popping points of the finished forward half.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i - 1]) <= 0) --k;
    hull[k++] = p[i - 1];
  }
  // The backward walk ends on the starting point again, so the last entry is cut to list each
  // corner once.
  hull.resize(k - 1);
  return hull;
}

std::vector<Vector2> Hull(const ReshapingFace& f, const std::vector<int>& indices) {
  std::vector<Vector2> p;
  for (int j : indices) p.push_back(f.E[static_cast<size_t>(j)]);
  return HullOf(std::move(p));
}

std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int j = first; j <= last; ++j) r.push_back(j);
  return r;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 1 within `margin` of the region, falling to 0 over `feather` more (pupil distances).
float Near(const std::vector<Vector2>& region, Vector2 p, float D, float margin, float feather) {
  // With margin 0.15 and feather 0.2 the weight is 1 up to 0.15 D outside the region and reaches 0
  // at 0.35 D. Points inside have a negative distance and get 1.
  return Soft(PolygonDistance(region, p) - margin * D, 0, feather * D);
}

float Disc(Vector2 centre, float radius, Vector2 p, float D, float feather) {
  return Soft((p - centre).magnitude() - radius * D, 0, feather * D);
}

// Clamped before the cast, which would otherwise wrap: 1.2 would give 306 and end up as 50. A
// weight of 0.5 gives 127.5 and rounds to 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

}  // namespace

std::array<vesk::Image, 3> PaintReshapingMasks(const ReshapingFace& f, int size) {
  const float D = f.D;
  // The face rim (the contour and the forehead pushed outward) and the face itself (the
  // contour and the forehead points), in the layout: the movable area is 1 on the face and
  // falls to 0 at the rim, so the band between them takes up the warp and the rest of the
  // picture keeps still.
  std::vector<Vector2> rimUV, faceUV;
  for (int k = 0; k < VeskEditEngine::kModelMeshVertexCount; ++k) {
    const int j = VeskEditEngine::kModelMeshControlPoints[static_cast<size_t>(k)];
    const Vector2 uv{VeskEditEngine::DefaultFaceData::model_mesh_uvs[2 * k],
                     VeskEditEngine::DefaultFaceData::model_mesh_uvs[2 * k + 1]};
    if (j >= 157 && j <= 194) rimUV.push_back(uv);
    if (j <= 32 || (j >= 106 && j <= 111)) faceUV.push_back(uv);
  }
  const Vector2 centreUV{0.5f, 0.5f};
  // Mesh order is not outline order, and a polygon needs its corners in sequence. Sorting by angle
  // round the layout centre gives that, provided the rim encircles the centre. The rim is not
  // reduced to a hull, so dents in it are kept.
  std::sort(rimUV.begin(), rimUV.end(), [&](Vector2 a, Vector2 b) {
    return std::atan2(a.y - centreUV.y, a.x - centreUV.x) < std::atan2(b.y - centreUV.y, b.x - centreUV.x);
  });
  const std::vector<Vector2> faceHull = HullOf(faceUV);

  const auto leftEye = Hull(f, Range(52, 57)), rightEye = Hull(f, Range(58, 63));
  const auto leftBrow = Hull(f, Join(Range(33, 37), Range(64, 67)));
  const auto rightBrow = Hull(f, Join(Range(38, 42), Range(68, 71)));
  const auto nose = Hull(f, Join(Join(Range(43, 51), Range(78, 83)), {130, 131, 132, 133, 134, 135, 136, 137}));
  const auto mouth = Hull(f, Range(84, 95));
  const auto contour = Hull(f, Range(0, 32));
  const auto forehead = Hull(f, Join(Range(106, 111), Range(33, 42)));
  const float mouthY = f.Frame((f.E[84] + f.E[90]) * 0.5f).y;
  const float browTop = std::max(f.Frame(35).y, f.Frame(40).y);
  // The temple centres are derived from the two ends of the contour, with opposite signs of ex so
  // that the pair is mirrored.
  const Vector2 leftTemple = f.E[0] + f.ey * (0.35f * D) + f.ex * (0.1f * D);
  const Vector2 rightTemple = f.E[32] + f.ey * (0.35f * D) - f.ex * (0.1f * D);

  std::array<vesk::Image, 3> masks;
  for (auto& m : masks) m = vesk::Image{size, size, std::vector<uint8_t>(size_t(size) * size * 4, 0)};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Samples at pixel centres: with size 4 the columns fall at 0.125, 0.375, 0.625 and 0.875.
      const Vector2 uv{(x + 0.5f) / size, (y + 0.5f) / size};
      const Vector2 p = f.FromUV(uv);
      const Vector2 q = f.Frame(p);

      // Movable: 1 on the face, 0 from the rim on.
      const float outsideFace = PolygonDistance(faceHull, uv);
      const float insideRim = -PolygonDistance(rimUV, uv);
      // The weight depends on the share of the band already crossed, not on its width: 0.03 from
      // the face and 0.01 from the rim is 0.75 of the way. The first two cases leave both
      // distances positive for the third, so the sum cannot be zero.
      const float movable = outsideFace <= 0 ? 1.0f
                            : insideRim <= 0 ? 0.0f
                                             : Soft(outsideFace / (outsideFace + insideRim), 0, 1);

      const float eyes = std::max(Near(leftEye, p, D, 0.15f, 0.2f), Near(rightEye, p, D, 0.15f, 0.2f));
      const float brows = std::max(Near(leftBrow, p, D, 0.1f, 0.2f), Near(rightBrow, p, D, 0.1f, 0.2f));
      const float noseW = Near(nose, p, D, 0.08f, 0.2f);
      const float mouthW = Near(mouth, p, D, 0.15f, 0.25f);
      // 1 up to 0.05 under the mouth line and 0 from 0.25 above it; the product then keeps only
      // the lower part of the contour hull.
      const float below = Soft(q.y - (mouthY - 0.05f), 0, 0.3f);
      const float lower = Near(contour, p, D, 0.3f, 0.3f) * below;
      const float cheeks = std::max(Disc(f.E[155], 0.3f, p, D, 0.3f), Disc(f.E[156], 0.3f, p, D, 0.3f));
      // The reverse of `below`: 1 from 0.05 over the brow line, 0 from 0.25 under it. The forehead
      // hull includes the brow points, so this is what fades it out across the brows.
      const float above = Soft(browTop + 0.05f - q.y, 0, 0.3f);
      const float foreheadW = Near(forehead, p, D, 0.2f, 0.3f) * above;
      const float temples = std::max(Disc(leftTemple, 0.25f, p, D, 0.3f), Disc(rightTemple, 0.25f, p, D, 0.3f));

      const float channels[3][3] = {{movable, eyes, brows},
                                    {noseW, mouthW, lower},
                                    {cheeks, foreheadW, temples}};
      for (int i = 0; i < 3; ++i) {
        uint8_t* px = &masks[i].rgba[(size_t(y) * size + x) * 4];
        for (int c = 0; c < 3; ++c) px[c] = Byte(channels[i][c]);
        px[3] = 255;
      }
    }
  }
  return masks;
}

}  // namespace reshaping
