/*
 * Paints three RGBA masks in the face mesh's texture layout. Regions turns the canonical landmarks
 * and extended points into outlines, strokes and ellipses once; PaintMasks then maps each pixel
 * centre back to the canonical face, asks for the signed distance to the shapes (positive outside)
 * and feathers it into a weight. Weights are cut against each other by taking the minimum with one
 * minus the other region, and end up as colour channels with alpha at 255. Sizes scale with
 * distances measured on the face itself, so the result does not depend on the photo's resolution.
 */
#include "generator/mask_painter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "generator/shapes.h"

namespace facemesh {
namespace {

// `last` is inclusive, hence the + 1: 324 to 375 gives 52 points.
std::vector<Vector2> Points(const std::vector<Vector2>& E, int first, int last) {
  return std::vector<Vector2>(E.begin() + first, E.begin() + last + 1);
}

// Brow loop of the extended points: outer end, upper edge back to the inner end, lower
// edge out again.
std::vector<Vector2> BrowLoop(const std::vector<Vector2>& E, int first) {
  // For first = 412 the order is 412, 424 down to 413, then 425 up to 436. Taken in plain index
  // order the polygon would cross itself. The mesh builder walks its brow loops the same way, so
  // mask and mesh edges agree.
  std::vector<Vector2> brow{E[first]};
  for (int j = first + 12; j >= first + 1; --j) brow.push_back(E[j]);
  for (int j = first + 13; j <= first + 24; ++j) brow.push_back(E[j]);
  return brow;
}

// The regions of one face, as signed distances at a point of the canonical face.
class Regions {
 public:
  Regions(const Landmarks& L, const std::vector<Vector2>& E) : L_(L) {
    // Face: the contour round the chin, then the forehead arc back over the top.
    for (int i = 0; i <= 32; ++i) face_.push_back(L[i]);
    // E[0] is the top of the arc and sits between E[8] and E[9]. The sides use the landmarks
    // themselves, not the pushed-out contour of the mesh outline, so the mesh reaches past this
    // region at the cheeks and chin but not at the forehead.
    for (int j = 1; j <= 8; ++j) face_.push_back(E[j]);
    face_.push_back(E[0]);
    for (int j = 9; j <= 16; ++j) face_.push_back(E[j]);
    outerLip_ = Points(E, 324, 375);
    innerLip_ = Points(E, 376, 411);
    eyes_ = {Points(E, 494, 525), Points(E, 526, 557)};
    brows_ = {BrowLoop(E, 412), BrowLoop(E, 437)};
    eyeWidth_ = Vector2::Distance(L[52], L[55]);
    noseWidth_ = Vector2::Distance(L[82], L[83]);

    // Under-eye crescents below the lower lids, deepest under the lid's middle.
    for (int side = 0; side < 2; ++side) {
      const int outer = side ? 61 : 52, lower1 = side ? 62 : 57, middle = side ? 76 : 73, lower2 = side ? 63 : 56,
                inner = side ? 58 : 55;
      // `out` points away from the nose on either side, so one set of offsets serves both halves
      // of the face.
      const float out = side ? 1.0f : -1.0f, w = eyeWidth_;
      std::vector<Vector2> crescent = {L[outer], L[lower1], L[middle], L[lower2], L[inner]};
      const Vector2 innerLow = L[inner] + Vector2(-out * 0.08f * w, -0.4f * w);
      const Vector2 outerLow = L[outer] + Vector2(out * 0.15f * w, -0.4f * w);
      const Vector2 bottom = L[middle] + Vector2(out * 0.05f * w, -0.85f * w);
      // A quadratic curve with end points a, b and control c passes (a + b) / 4 + c / 2 at its
      // middle; this choice of c makes that point `bottom`. The curve runs from the inner to the
      // outer end because the lid points before it run outer to inner, which closes the crescent
      // without a crossing.
      const auto lowEdge = Curve(innerLow, bottom * 2.0f - (innerLow + outerLow) * 0.5f, outerLow, 12);
      crescent.insert(crescent.end(), lowEdge.begin(), lowEdge.end());
      underEyes_[side] = crescent;
    }
    // Nasolabial folds: from beside the nose wing down and out past the mouth corner.
    for (int side = 0; side < 2; ++side) {
      const float out = side ? 1.0f : -1.0f;
      const Vector2 wing = L[side ? 83 : 82], corner = L[side ? 90 : 84];
      const Vector2 start = wing + Vector2(out * 0.3f * noseWidth_, -0.1f * noseWidth_);
      const Vector2 end = corner + Vector2(out * 0.22f * noseWidth_, -0.3f * noseWidth_);
      const Vector2 bend = (start + end) * 0.5f + Vector2(out * 0.18f * noseWidth_, 0);
      folds_[side] = Curve(start, bend, end, 16);
    }
    // Lines at the outer eye corners.
    for (int side = 0; side < 2; ++side) {
      const float out = side ? 1.0f : -1.0f;
      crowsFeet_[side] = L[side ? 61 : 52] + Vector2(out * 0.42f * eyeWidth_, -0.04f * eyeWidth_);
    }
  }

  float Face(Vector2 p) const { return PolygonDistance(face_, p); }
  float OuterLip(Vector2 p) const { return PolygonDistance(outerLip_, p); }
  float InnerLip(Vector2 p) const { return PolygonDistance(innerLip_, p); }
  // The smaller of two signed distances is the distance to the union, so p counts as inside when
  // it is in either eye. The other paired regions combine their sides the same way.
  float Eye(Vector2 p) const { return std::min(PolygonDistance(eyes_[0], p), PolygonDistance(eyes_[1], p)); }
  float Brow(Vector2 p) const { return std::min(PolygonDistance(brows_[0], p), PolygonDistance(brows_[1], p)); }
  float Nostril(Vector2 p) const {
    float d = 1e30f;
    for (int side = 0; side < 2; ++side) {
      const Vector2 a = L_[side ? 51 : 47], b = L_[side ? 50 : 48];
      const float span = Vector2::Distance(a, b);
      d = std::min(d, EllipseDistance((a + b) * 0.5f + Vector2(0, 0.2f * span), Vector2(0.55f * span, 0.3f * span), p));
    }
    return d;
  }
  float UnderEye(Vector2 p) const {
    return std::min(PolygonDistance(underEyes_[0], p), PolygonDistance(underEyes_[1], p));
  }
  float Fold(Vector2 p) const {
    const float r = 0.12f * noseWidth_;
    return std::min(StrokeDistance(folds_[0], r, p), StrokeDistance(folds_[1], r, p));
  }
  float CrowsFeet(Vector2 p) const {
    const Vector2 radii(0.28f * eyeWidth_, 0.4f * eyeWidth_);
    return std::min(EllipseDistance(crowsFeet_[0], radii, p), EllipseDistance(crowsFeet_[1], radii, p));
  }
  // Forehead centre, nose bridge and chin.
  float TZone(Vector2 p, float foreheadTop) const {
    const float between = 0.5f * Vector2::Distance(L_[55], L_[58]);
    // The stroke's centre line stops one `between` below the forehead top; with a radius of 0.75
    // of it, the stroke ends a quarter of `between` short of the top.
    const float forehead = StrokeDistance({L_[43], Vector2(0, foreheadTop - between)}, 0.75f * between, p);
    const float bridge = StrokeDistance({L_[43], L_[46]}, 0.3f * noseWidth_, p);
    const Vector2 chin = (L_[93] + L_[16]) * 0.5f;
    // With h the height from landmark 16 up to 93, the centre lies 0.4 h above 16 and the vertical
    // radius is 0.32 h, so the ellipse covers 0.08 h to 0.72 h and stays clear of both the lip and
    // the chin's edge.
    const float chinDistance =
        EllipseDistance(chin + Vector2(0, -0.1f * (L_[93].y - L_[16].y)), Vector2(0.9f * between, 0.32f * (L_[93].y - L_[16].y)), p);
    return std::min({forehead, bridge, chinDistance});
  }

  float eyeWidth() const { return eyeWidth_; }

 private:
  // Held by reference: the landmarks must outlive this object.
  const Landmarks& L_;
  std::vector<Vector2> face_, outerLip_, innerLip_;
  std::array<std::vector<Vector2>, 2> eyes_, brows_, underEyes_, folds_;
  std::array<Vector2, 2> crowsFeet_;
  float eyeWidth_ = 0, noseWidth_ = 0;
};

uint8_t Byte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

std::array<vesk::Image, 3> PaintMasks(const Landmarks& canonical, const FaceMeshTables& face, int size) {
  const std::vector<Vector2>& E = face.extended;
  const Regions regions(canonical, E);
  // Feathering in the canonical face's pixels, from the eye's width.
  const float w = regions.eyeWidth();
  const float edge = 0.12f * w, fine = 0.1f * w, broad = 0.3f * w, skinFade = 0.35f * w;
  const float foreheadTop = E[0].y;
  const float browLine = (canonical[35].y + canonical[40].y) / 2;

  std::array<vesk::Image, 3> masks;
  for (auto& m : masks) {
    m.width = m.height = size;
    m.rgba.assign(static_cast<size_t>(size) * size * 4, 0);
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The inverse of the mapping that gave the mesh its texture coordinates, which is what lines
      // the masks up with the mesh.
      const Vector2 p = face.FromUV(Vector2((x + 0.5f) / size, (y + 0.5f) / size));
      const float faceDistance = regions.Face(p);
      // The limit must cover the widest feather outside the face. For an eye 100 pixels wide it is
      // max(30 + 12, 35) = 42. Widening a feather or moving a region outwards means checking this
      // limit again, or the region is cut off hard.
      if (faceDistance > std::max(broad + edge, skinFade)) {
        for (auto& m : masks) m.pixel(x, y)[3] = 255;
        continue;  // far outside the face: every region is 0
      }
      const float inFace = Soft(faceDistance, edge, 0);
      const float eye = Soft(regions.Eye(p), fine, fine);
      const float outerLip = Soft(regions.OuterLip(p), fine, fine);
      const float mouth = Soft(regions.InnerLip(p), fine, fine);
      const float brow = Soft(regions.Brow(p), 0, edge);
      const float nostril = Soft(regions.Nostril(p), fine, fine);
      // The lip and eye outlines again with a different feather: these two only cut other regions
      // back, while `outerLip` and `eye` are painted.
      const float lipsOut = Soft(regions.OuterLip(p), 0, edge);
      const float eyesOut = Soft(regions.Eye(p), 0, edge);

      // Skin effects (whitening above all) fade across the face's outline, over an eye's
      // width, so even a full-strength effect leaves no band along it. The mesh ends at
      // the forehead's arc: towards it the fade moves inside the face.
      const float towardsTop = std::clamp((p.y - browLine) / (foreheadTop - browLine), 0.0f, 1.0f);
      // Adding to the distance makes p look further out than it is. At the forehead top the shift
      // is the full skinFade, so a point that deep inside is treated as lying on the outline; at
      // the brow line and below there is no shift.
      const float skinEdge = Soft(faceDistance + skinFade * towardsTop, skinFade, skinFade);
      const float skin = std::min({skinEdge, 1 - brow, 1 - eyesOut, 1 - nostril, 1 - lipsOut});
      const float underEye = std::min(Soft(regions.UnderEye(p), broad, 0), 1 - eyesOut);
      const float lines = std::min(std::max(Soft(regions.Fold(p), broad * 0.5f, broad * 0.5f),
                                            Soft(regions.CrowsFeet(p), broad * 0.5f, broad * 0.5f)),
                                   std::min(inFace, 1 - eyesOut));
      const float tZone = std::min({Soft(regions.TZone(p, foreheadTop), broad, broad * 0.5f), inFace, 1 - brow,
                                    1 - eyesOut, 1 - lipsOut, 1 - nostril});
      // The inner lip region is taken out, leaving a ring, so lips and mouth opening can be
      // treated separately.
      const float lips = std::min(outerLip, 1 - mouth);

      // One row per image, in red, green, blue order; the first image uses red only.
      const float values[3][3] = {{skin, 0, 0}, {underEye, lines, tZone}, {lips, mouth, eye}};
      for (int i = 0; i < 3; ++i) {
        uint8_t* px = masks[i].pixel(x, y);
        px[0] = Byte(values[i][0]);
        px[1] = Byte(values[i][1]);
        px[2] = Byte(values[i][2]);
        px[3] = 255;
      }
    }
  }
  return masks;
}

}  // namespace facemesh
