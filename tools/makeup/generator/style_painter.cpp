/*
 * Turns a palette of colours and strengths into nine makeup items, each a shader name, material
 * values and rendered RGBA textures. Most textures come from a function of position, evaluated
 * over a box in canonical pixels; the same box is mapped through the face mesh to the placement
 * stored with the item, so picture and place agree. The lens and the complexion lookup fill their
 * images in their own loops and carry no placement. Shapes are mostly distances to landmark
 * outlines softened into alpha, with overlapping parts joined by the larger value.
 */
#include "generator/style_painter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "generator/shapes.h"
#include "makeup/makeup_shaders.h"

namespace makeupstyles {
namespace {

using facemesh::Curve;
using facemesh::EllipseDistance;
using facemesh::PolygonDistance;
using facemesh::Soft;
using facemesh::StrokeDistance;

// Sent out with each placed item as FullSize. CropOffset is measured in the same units, so both
// must come from these constants.
constexpr float kCanvasW = 3000, kCanvasH = 4000;

// y points up, so y1 is the top edge. Paint divides by the width, so x1 must be greater than x0.
struct Box {
  float x0, y0, x1, y1;  // canonical pixels
};

// Colour is not multiplied by alpha: an item gives its full tint even where alpha is 0. Values may
// stray outside 0..1, as Paint clamps them.
struct Texel {
  Rgb colour;
  float alpha;
};

// Paints `width` texels across `box` (height by the box's aspect), bottom row first.
vesk::Image Paint(const Box& box, int width, const std::function<Texel(Vector2)>& at) {
  vesk::Image image;
  image.width = width;
  // Rounding keeps texels nearly square: a box of 88 by 28 at 512 columns gives 512 * 28 / 88 =
  // 162.9, so 163 rows. The lower bound of 1 keeps a very flat box from giving an empty image.
  image.height = std::max(1, int(std::lround(width * (box.y1 - box.y0) / (box.x1 - box.x0))));
  image.rgba.resize(size_t(image.width) * image.height * 4);
  for (int j = 0; j < image.height; ++j) {
    for (int i = 0; i < image.width; ++i) {
      // Samples at texel centres: with 512 columns from -44 to 44, the first one sits at -44 + 0.5
      // / 512 * 88 = -43.91.
      const Vector2 p(box.x0 + (i + 0.5f) / image.width * (box.x1 - box.x0),
                      box.y0 + (j + 0.5f) / image.height * (box.y1 - box.y0));
      const Texel t = at(p);
      uint8_t* px = image.pixel(i, j);
      // The clamp must come before the cast, since a value of 1.2 would give 306 and wrap round to
      // 50 in a byte.
      const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
      px[0] = byte(t.colour.r);
      px[1] = byte(t.colour.g);
      px[2] = byte(t.colour.b);
      px[3] = byte(t.alpha);
    }
  }
  return image;
}

// The box's place on the reference canvas: the layout's (u, v) scaled to 3000 x 4000,
// measured from the top left.
MakeupItemConfig Place(const Box& box, const facemesh::FaceMeshTables& mesh) {
  const Vector2 lo = mesh.ToUV({box.x0, box.y0}), hi = mesh.ToUV({box.x1, box.y1});
  MakeupItemConfig c;
  c.FullSize = {kCanvasW, kCanvasH};
  // v runs upwards but canvas rows run down, so the top edge comes from hi.y. Corners at v 0.5 and
  // 0.7 give a top of 0.3 * 4000 = 1200 and a height of 0.2 * 4000 = 800.
  c.CropOffset = {lo.x * kCanvasW, (1 - hi.y) * kCanvasH, (hi.x - lo.x) * kCanvasW, (hi.y - lo.y) * kCanvasH};
  return c;
}

// Keeps the order of the indices, which matters to callers: outlines and strokes join neighbouring
// points. The highest landmark used in this file is 103.
std::vector<Vector2> Points(const Landmarks& f, std::initializer_list<int> indices) {
  std::vector<Vector2> out;
  for (int i : indices) out.push_back(f[i]);
  return out;
}

// A small deterministic hash in 0..1.
float Hash(float x, float y) {
  // Taking the floor away, rather than truncating, keeps negative products in range: -3.2 gives
  // -3.2 + 4 = 0.8.
  const float h = std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f;
  return h - std::floor(h);
}

// Not normalised: the peak is 1 at d = 0, and d = sigma gives about 0.61. sigma must not be 0.
float Gauss(float d, float sigma) { return std::exp(-(d * d) / (2 * sigma * sigma)); }

// Lid curves of both eyes, from the outer corner to the inner one.
struct Eye {
  std::vector<Vector2> upper, lower;
  Vector2 outer, inner;
  float side;  // -1 for the eye at negative x
};

std::array<Eye, 2> Eyes(const Landmarks& f) {
  // The corner landmarks stand in both lists, so the upper and lower lid meet at the same two
  // points.
  Eye left{Points(f, {52, 53, 72, 54, 55}), Points(f, {52, 57, 73, 56, 55}), f[52], f[55], -1};
  Eye right{Points(f, {61, 60, 75, 59, 58}), Points(f, {61, 62, 76, 63, 58}), f[61], f[58], 1};
  for (Eye* e : {&left, &right}) {
    // Multiplying by side mirrors one eye onto the other, so one descending sort puts the outer
    // corner first for both: x of -20 and -10 on the left eye compare as 20 and 10. HeightAt needs
    // this order along x.
    std::sort(e->upper.begin(), e->upper.end(), [&](Vector2 a, Vector2 b) { return a.x * e->side > b.x * e->side; });
    std::sort(e->lower.begin(), e->lower.end(), [&](Vector2 a, Vector2 b) { return a.x * e->side > b.x * e->side; });
  }
  return {left, right};
}

// Height of a polyline (sorted along x either way) at x, flat beyond its ends.
float HeightAt(const std::vector<Vector2>& line, float x) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const Vector2 a = line[i], b = line[i + 1];
    const float lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
    // Works for rising and falling x alike: from (-20, 2) to (-10, 4), x = -15 gives 3 either way
    // round. The test hi > lo skips upright segments, which would divide by zero.
    if (x >= lo && x <= hi && hi > lo) return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  }
  // Beyond the line, the nearer end decides the height. The line must hold at least one point.
  return std::abs(x - line.front().x) < std::abs(x - line.back().x) ? line.front().y : line.back().y;
}

// Callers must hand the same box to Paint, or the texture would be stretched over a different part
// of the face.
PaintedItem Item(MakeupType type, std::string_view shader, const Box& box, const facemesh::FaceMeshTables& mesh) {
  PaintedItem item;
  item.type = type;
  item.shader = std::string(shader);
  item.config = Place(box, mesh);
  return item;
}

}  // namespace

std::vector<PaintedItem> PaintStyle(const StylePalette& s, const Landmarks& f, const facemesh::FaceMeshTables& mesh) {
  std::vector<PaintedItem> items;
  const auto eyes = Eyes(f);
  // Measured on one eye and used as the scale for both.
  const float eyeWidth = (f[52] - f[55]).magnitude();
  // Shared by brows, shadow, lashes and liner, which therefore get identical placements. Paint
  // reaching past these edges is cut off.
  const Box eyeBox{-44, -8, 44, 20};

  {  // Brows: the brow's outline filled, with fine hair strokes along it.
    PaintedItem item = Item(MakeupType::Eyebrow, "VeskEditEngine/Makeup/Shader/Eyebrow", eyeBox, mesh);
    // Each list goes along one edge of the brow and back along the other, so that the closed
    // outline does not cross itself.
    const std::vector<Vector2> brows[2] = {Points(f, {33, 34, 35, 36, 37, 67, 66, 65, 64}),
                                           Points(f, {42, 41, 40, 39, 38, 68, 69, 70, 71})};
    item.textures.push_back({"brow.png", Paint(eyeBox, 512, [&](Vector2 p) {
                               float a = 0;
                               for (int side = 0; side < 2; ++side) {
                                 const float d = PolygonDistance(brows[side], p);
                                 // Softer towards the inner end, as a drawn brow starts.
                                 const float innerX = side == 0 ? f[37].x : f[38].x, outerX = side == 0 ? f[33].x : f[42].x;
                                 // Both differences change sign together between the two brows, so
                                 // k runs from 0 at the inner end to 1 at the outer end on either
                                 // side.
                                 const float k = std::clamp((p.x - innerX) / (outerX - innerX), 0.0f, 1.0f);
                                 // Swings between 0.5 and 1. The hash gives each half-pixel column
                                 // its own phase, which breaks up the otherwise regular waves.
                                 const float hair = 0.75f + 0.25f * std::sin((p.x * 0.8f + p.y * 2.6f) * 3.0f +
                                                                           6.0f * Hash(std::floor(p.x * 2), 0));
                                 // The last factor starts at 0.55 at the inner end, is 0.775 at k
                                 // = 1/6 and reaches 1 from k = 1/3 on.
                                 a = std::max(a, Soft(d, 0.5f, 0.9f) * hair * (0.55f + 0.45f * std::min(1.0f, k * 3)));
                               }
                               return Texel{s.brow, a * s.browDepth};
                             })});
    items.push_back(std::move(item));
  }
  {  // Eye shadow: on the lid above the lash line, fading upwards towards the brow.
    PaintedItem item = Item(MakeupType::EyeShadow, "VeskEditEngine/Makeup/Shader/EyeShadow", eyeBox, mesh);
    item.textures.push_back({"shadow.png", Paint(eyeBox, 512, [&](Vector2 p) {
                               float a = 0;
                               for (const Eye& e : eyes) {
                                 const float lid = HeightAt(e.upper, p.x);
                                 const float up = p.y - lid;
                                 // Puts 0 at the middle of the eye and, for level corners, about
                                 // 0.81 at either corner (0.5 / 0.62), so the sideways fade scales
                                 // with the eye.
                                 const float across = (p.x - (e.outer.x + e.inner.x) * 0.5f) / (eyeWidth * 0.62f);
                                 const float outerBias = 0.8f + 0.35f * std::clamp(across * e.side * -1.0f, -1.0f, 1.0f);
                                 // The first factor holds the paint above the lash line, the
                                 // second fades it upwards. A shadowReach of 0.45 gives a sigma of
                                 // 2 + 4.5 * 0.45 = 4.03 pixels, and 0.8 gives 5.6.
                                 const float band = Soft(-up, 0.3f, 0.6f) * Gauss(up, 2.0f + 4.5f * s.shadowReach);
                                 a = std::max(a, band * Gauss(across, 0.55f) * outerBias);
                               }
                               // The bias factor can go up to 1.15, so the sum is capped before
                               // the depth is applied; otherwise alpha could pass shadowDepth.
                               return Texel{s.shadow, std::min(1.0f, a) * s.shadowDepth};
                             })});
    items.push_back(std::move(item));
  }
  {  // Lashes: curved strokes up from the upper lid, longer towards the outer corner.
    PaintedItem item = Item(MakeupType::Eyelash, "VeskEditEngine/Makeup/Shader/Eyelash", eyeBox, mesh);
    // The 32 strokes are built once, before painting, because the function below tests every one
    // of them for each texel.
    std::vector<std::vector<Vector2>> lashes;
    for (const Eye& e : eyes) {
      for (int k = 0; k < 16; ++k) {
        // Sixteen evenly spaced positions at the middle of their slots, from 1/32 to 31/32, so no
        // lash grows exactly from a corner.
        const float t = (k + 0.5f) / 16;
        const float x = e.inner.x + (e.outer.x - e.inner.x) * t;
        const Vector2 root(x, HeightAt(e.upper, x) + 0.2f);
        const float length = s.lashLength * (0.55f + 0.45f * std::sin(3.14159f * (0.2f + 0.8f * t)));
        const Vector2 tip = root + Vector2(e.side * -length * (0.15f + 0.5f * t), length);
        lashes.push_back(Curve(root, root + Vector2(0, length * 0.6f), tip, 6));
      }
    }
    item.textures.push_back({"lash.png", Paint(eyeBox, 512, [&](Vector2 p) {
                               float a = 0;
                               // Taking the larger value instead of a sum keeps crossing lashes
                               // from turning darker where they meet.
                               for (const auto& lash : lashes) a = std::max(a, Soft(StrokeDistance(lash, 0.22f, p), 0.15f, 0.3f));
                               return Texel{{0.05f, 0.04f, 0.04f}, a * s.lashDepth};
                             })});
    items.push_back(std::move(item));
  }
  {  // Liner: along the upper lash line, thin at the inner corner, with a wing outwards.
    PaintedItem item = Item(MakeupType::Eyeline, "VeskEditEngine/Makeup/Shader/Eyeline", eyeBox, mesh);
    item.textures.push_back({"liner.png", Paint(eyeBox, 512, [&](Vector2 p) {
                               float a = 0;
                               for (const Eye& e : eyes) {
                                 std::vector<Vector2> line;
                                 for (const Vector2& q : e.upper) line.push_back(q + Vector2(0, 0.25f));
                                 std::reverse(line.begin(), line.end());  // inner to outer
                                 line.push_back(e.outer + Vector2(e.side * -s.linerWing, s.linerWing * 0.45f));
                                 const float k = std::clamp((p.x - e.inner.x) / (e.outer.x - e.inner.x), 0.0f, 1.2f);
                                 // Up to the outer corner the radius grows from 0.3 to 1 times
                                 // linerWidth: a width of 0.35 gives 0.105 at the inner corner and
                                 // 0.35 at the outer one.
                                 const float r = s.linerWidth * (0.3f + 0.7f * std::min(k, 1.0f)) * (k > 1 ? 2.2f - k : 1.0f);
                                 // The lower bound of 0.1 keeps a line at the inner corner for
                                 // widths below about 0.33.
                                 a = std::max(a, Soft(StrokeDistance(line, std::max(r, 0.1f), p), 0.15f, 0.3f));
                               }
                               return Texel{s.liner, a};
                             })});
    items.push_back(std::move(item));
  }
  {  // Lens: a tinted iris ring with radial fibres and a darker rim; the pupil stays clear.
    PaintedItem item;
    item.type = MakeupType::EyeBall;
    item.shader = "VeskEditEngine/Makeup/Shader/EyeBall";
    item.hasConfig = false;
    vesk::Image lens;
    lens.width = lens.height = 128;
    lens.rgba.resize(128 * 128 * 4);
    for (int j = 0; j < 128; ++j) {
      for (int i = 0; i < 128; ++i) {
        const float dx = (i + 0.5f) / 128 - 0.5f, dy = (j + 0.5f) / 128 - 0.5f;
        const float r = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
        // Distances are in texture widths from the centre. The first factor ends the iris near
        // 0.30 and the second cuts out the pupil near 0.11: r = 0.2 is tinted, while 0.05 and 0.4
        // stay clear.
        const float ring = Soft(r - 0.30f, 0.01f, 0.015f) * (1 - Soft(r - 0.11f, 0.02f, 0.02f));
        // 29 and 11 must stay whole numbers: atan2 jumps by a full turn on the left side, and only
        // whole multiples make the pattern meet there without a seam. Values reach 1.05, which
        // byte clamps if the colour is bright enough.
        const float fibres = 0.85f + 0.2f * std::sin(angle * 29) * std::sin(angle * 11 + r * 40);
        const float rim = 1 - 0.45f * Soft(std::abs(r - 0.285f) - 0.02f, 0.005f, 0.01f);
        uint8_t* px = lens.pixel(i, j);
        const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        px[0] = byte(s.lens.r * fibres * rim);
        px[1] = byte(s.lens.g * fibres * rim);
        px[2] = byte(s.lens.b * fibres * rim);
        px[3] = byte(ring * s.lensDepth);
      }
    }
    item.textures.push_back({"lens.png", std::move(lens)});
    items.push_back(std::move(item));
  }
  {  // Lips: the lip outline, a touch fuller than the face's own; gloss gets its highlight.
    const Box lipBox{-27, -57, 27, -33};
    PaintedItem item = Item(MakeupType::Lip, "VeskEditEngine/Makeup/Shader/Lip", lipBox, mesh);
    const auto outer = Points(f, {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95});
    const auto inner = Points(f, {96, 97, 98, 99, 100, 101, 102, 103});
    item.textures.push_back({"lip.png", Paint(lipBox, 256, [&](Vector2 p) {
                               // Inside the outer outline and outside the inner one, so the mouth
                               // opening stays unpainted.
                               const float a = Soft(PolygonDistance(outer, p) - 0.3f, 0.4f, 0.7f) *
                                               (1 - Soft(PolygonDistance(inner, p), 0.2f, 0.4f));
                               return Texel{{1, 1, 1}, a};
                             })});
    // Must follow lip.png: the packer names textures by position, the first "_MainTex" and the
    // second "_ReflectTex".
    if (s.lipMode == 1) {
      const Vector2 lower(0, (f[93].y + f[102].y) * 0.5f + 0.8f);
      item.textures.push_back({"gloss.png", Paint(lipBox, 256, [&](Vector2 p) {
                                 float g = Soft(EllipseDistance(lower, {6.5f, 1.6f}, p), 0.6f, 0.9f);
                                 for (float side : {-1.0f, 1.0f}) {
                                   g = std::max(g, 0.6f * Soft(EllipseDistance({side * 7.0f, f[85].y - 1.0f}, {2.8f, 0.8f}, p), 0.3f, 0.6f));
                                 }
                                 // The highlight lies in the colour while alpha is 1 throughout,
                                 // so the pattern is opaque black away from the bright spots.
                                 return Texel{{g, g, g}, 1};
                               })});
    }
    // lip.png is plain white and carries only the shape; the tint travels here, with the depth as
    // fourth component.
    item.colors.push_back({"_MakeupColor2", {s.lip.r, s.lip.g, s.lip.b, s.lipDepth}});
    item.floats.push_back({"_Saturate", s.lipShading});
    item.ints.push_back({"_LipMode", s.lipMode});
    items.push_back(std::move(item));
  }
  {  // Blusher: soft ovals on the cheek apples, drawn out towards the temples.
    const Box cheekBox{-46, -36, 46, -4};
    PaintedItem item = Item(MakeupType::FaceBlusher, "VeskEditEngine/Makeup/Shader/Blusher", cheekBox, mesh);
    item.textures.push_back({"blush.png", Paint(cheekBox, 512, [&](Vector2 p) {
                               float a = 0;
                               for (float side : {-1.0f, 1.0f}) {
                                 const Vector2 c(side * 26.0f, -19.0f);
                                 const float tilt = 0.35f * side;  // rises outwards
                                 const Vector2 d = p - c;
                                 // Turns the offset from the cheek centre into the oval's own
                                 // axes. tilt changes sign with the side, which makes the two
                                 // ovals mirror images.
                                 const float along = d.x * std::cos(tilt) + d.y * std::sin(tilt);
                                 const float up = -d.x * std::sin(tilt) + d.y * std::cos(tilt);
                                 // Falls to about 0.37 at 10.5 pixels along the oval and at 6.5
                                 // pixels across it, the square roots of 110 and 42.
                                 a = std::max(a, std::exp(-(along * along) / 110.0f - (up * up) / 42.0f));
                               }
                               return Texel{s.blush, a * s.blushDepth};
                             })});
    items.push_back(std::move(item));
  }
  {  // T-zone: forehead centre, the nose bridge and tip, the chin.
    // The box's top follows the upper limit of the mesh layout instead of a fixed number, so the
    // height of the texture depends on the mesh.
    const float top = mesh.FromUV({0.5f, facemesh::kMaxV}).y;
    const Box tBox{-30, -80, 30, top};
    PaintedItem item = Item(MakeupType::FaceTArea, "VeskEditEngine/Makeup/Shader/TArea", tBox, mesh);
    const float browTop = std::max(f[35].y, f[40].y);
    // 45 percent of the way from the higher brow to the top: a brow at 16 and a top at 56 put the
    // centre at 34.
    const Vector2 forehead(0, browTop + 0.45f * (top - browTop));
    item.textures.push_back({"tzone.png", Paint(tBox, 256, [&](Vector2 p) {
                               float a = Gauss(EllipseDistance(forehead, {11, std::max(4.0f, 0.22f * (top - browTop))}, p) + 3, 3.5f);
                               a = std::max(a, 0.8f * Soft(StrokeDistance({{0, 4}, {0, -22}}, 1.6f, p), 1.0f, 2.0f));
                               a = std::max(a, 0.7f * Soft(EllipseDistance({0, -25.5f}, {2.6f, 2.0f}, p), 1.0f, 1.5f));
                               a = std::max(a, 0.6f * Soft(EllipseDistance({0, (f[16].y + f[93].y) * 0.5f}, {5.5f, 3.0f}, p), 1.5f, 2.0f));
                               return Texel{s.highlight, std::min(a, 1.0f) * s.highlightDepth};
                             })});
    items.push_back(std::move(item));
  }
  {  // Complexion: a 16 x 16 x 16 lookup, sixteen tiles of red x green, blue by tile.
    PaintedItem item;
    item.type = MakeupType::Complexion;
    item.shader = std::string(VeskEditEngine::IDPhoto::kMakeupComplexionShader);
    item.hasConfig = false;
    vesk::Image lut;
    lut.width = 256;
    lut.height = 16;
    lut.rgba.resize(256 * 16 * 4);
    for (int b = 0; b < 16; ++b) {
      for (int g = 0; g < 16; ++g) {
        for (int r = 0; r < 16; ++r) {
          float c[3] = {r / 15.0f, g / 15.0f, b / 15.0f};
          // For the grid value 8/15 = 0.533 and a lift of 0.08, this adds 0.08 * 0.249 * 1.2 =
          // 0.024, giving 0.557.
          for (float& v : c) v = v + s.lift * v * (1 - v) * 1.2f;  // lifts mid-tones, keeps black and white
          // The factor c * (1 - c) is 0 at both ends, so warmth also leaves black and white alone.
          // It works on the lifted values, so the order of these steps matters.
          c[0] += s.warmth * 0.5f * c[0] * (1 - c[0]);
          c[2] -= s.warmth * 0.4f * c[2] * (1 - c[2]);
          const float y = 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
          // Blue picks the tile, red the column within it and green the row: r = 5, g = 3, b = 2
          // lands at column 37, row 3.
          uint8_t* px = lut.pixel(b * 16 + r, g);
          // Scales each channel's distance from the luma y: 1 changes nothing, 0 would give grey,
          // and factors above 1 can overshoot, hence the clamp.
          for (int k = 0; k < 3; ++k) px[k] = uint8_t(std::lround(std::clamp(y + (c[k] - y) * s.saturation, 0.0f, 1.0f) * 255));
          px[3] = 255;
        }
      }
    }
    item.textures.push_back({"skin_lut.png", std::move(lut)});
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<StylePalette> BundledPalettes() {
  // Filled by position, so the values must follow the field order of StylePalette. After the liner
  // colour, 0.35 and 1.2 are its width and wing, then 0.45 and 3.2 the lash depth and length.
  StylePalette natural{"natural",
                       {0.62f, 0.5f, 0.42f}, 0.5f,
                       {0.82f, 0.66f, 0.56f}, 0.35f, 0.45f,
                       {0.24f, 0.16f, 0.12f}, 0.35f, 1.2f,
                       0.45f, 3.2f,
                       {0.5f, 0.34f, 0.2f}, 0.3f,
                       {0.8f, 0.45f, 0.46f}, 0.85f, 0.6f, 1,
                       {0.96f, 0.62f, 0.56f}, 0.1f,
                       {1.0f, 0.97f, 0.92f}, 0.2f,
                       0.08f, 0.25f, 0.98f};
  // Lip mode 0, so PaintStyle adds no gloss.png and the lip package has a single texture.
  StylePalette office{"office",
                      {0.5f, 0.4f, 0.34f}, 0.6f,
                      {0.74f, 0.6f, 0.56f}, 0.4f, 0.55f,
                      {0.14f, 0.1f, 0.09f}, 0.45f, 1.8f,
                      0.55f, 3.6f,
                      {0.36f, 0.24f, 0.16f}, 0.35f,
                      {0.72f, 0.32f, 0.36f}, 0.85f, 0.55f, 0,
                      {0.9f, 0.55f, 0.58f}, 0.09f,
                      {1.0f, 0.98f, 0.95f}, 0.18f,
                      0.05f, 0.05f, 0.94f};
  StylePalette evening{"evening",
                       {0.42f, 0.32f, 0.27f}, 0.6f,
                       {0.5f, 0.38f, 0.48f}, 0.55f, 0.8f,
                       {0.06f, 0.05f, 0.06f}, 0.6f, 3.2f,
                       0.7f, 4.2f,
                       {0.3f, 0.36f, 0.5f}, 0.45f,
                       {0.62f, 0.1f, 0.16f}, 0.92f, 0.5f, 1,
                       {0.86f, 0.42f, 0.46f}, 0.13f,
                       {1.0f, 0.95f, 0.88f}, 0.3f,
                       0.04f, 0.35f, 1.04f};
  // Each name becomes the start of file names, so it must be unique among the styles and valid in
  // a path.
  return {natural, office, evening};
}

}  // namespace makeupstyles
