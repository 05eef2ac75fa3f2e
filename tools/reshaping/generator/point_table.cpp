#include "generator/point_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace reshaping {
namespace {

// One control point: its reshaping point and its offset (x along the pupil line, y across
// it, in pupil distances).
struct Row {
  int point;
  Vector2 offset;
};

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }

class Rows {
 public:
  explicit Rows(const ReshapingFace& face) : face_(face) {}

  // Towards the face's mid line (a < 0: away from it).
  void Inward(int j, float a) { add(j, {-Sign(face_.Frame(j).x) * a, 0}); }
  void Up(int j, float a) { add(j, {0, a}); }
  // Along the line from point j towards the frame point `towards`.
  void Towards(int j, Vector2 towards, float a) {
    Vector2 v = towards - face_.Frame(j);
    const float l = v.magnitude();
    add(j, l > 0 ? v * (a / l) : Vector2{});
  }
  // Away from the frame point `from`.
  void Away(int j, Vector2 from, float a) { Towards(j, from, -a); }
  // Along the eye's own axis, away from the nose (a < 0: towards it).
  void Offset(int j, Vector2 offset) { add(j, offset); }
  void Unused() { add(46, {0, 0}); }

  std::string Text(int strechType) const {
    std::string text;
    for (const Row& r : rows_) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%s%d,%.4f,%.4f,0,%d", text.empty() ? "" : "|", r.point, r.offset.x,
                    r.offset.y, strechType);
      text += buffer;
    }
    return text;
  }
  size_t size() const { return rows_.size(); }

 private:
  void add(int j, Vector2 offset) {
    const auto clean = [](float v) { return std::abs(v) < 5e-5f ? 0.0f : v; };
    rows_.push_back({j, {clean(offset.x), clean(offset.y)}});
  }
  const ReshapingFace& face_;
  std::vector<Row> rows_;
};

// The inner and outer corner of an eye (its ends nearer and farther from the mid line).
int Inner(const ReshapingFace& f, int a, int b) { return std::abs(f.Frame(a).x) < std::abs(f.Frame(b).x) ? a : b; }
int Outer(const ReshapingFace& f, int a, int b) { return Inner(f, a, b) == a ? b : a; }

// The brow point of `first .. last` nearest to (head) or farthest from the mid line.
int BrowEnd(const ReshapingFace& f, int first, int last, bool head) {
  int best = first;
  for (int j = first; j <= last; ++j) {
    const float x = std::abs(f.Frame(j).x), b = std::abs(f.Frame(best).x);
    if (head ? x < b : x > b) best = j;
  }
  return best;
}

// The forehead point of 106 .. 111 with the k-th highest position.
int Forehead(const ReshapingFace& f, int k) {
  std::vector<int> order = {106, 107, 108, 109, 110, 111};
  std::sort(order.begin(), order.end(), [&](int a, int b) { return f.Frame(a).y > f.Frame(b).y; });
  return order[static_cast<size_t>(k)];
}

}  // namespace

std::string MakePointTable(const ReshapingFace& f) {
  // Face types: the contour drawn in and the chin up a little, a slimmer lower face.
  Rows faceTypes(f);
  for (int j : {3, 6, 9, 12, 20, 23, 26, 29}) faceTypes.Inward(j, 0.035f);
  for (int j : {14, 16, 18}) faceTypes.Offset(j, {0, 0.03f});

  // Nose types: a narrower, slightly shorter nose.
  Rows noseTypes(f);
  for (int j : {78, 79, 80, 81, 82, 83}) noseTypes.Offset(j, {-0.06f * f.Frame(j).x, 0});
  noseTypes.Up(46, 0.012f);
  noseTypes.Up(49, 0.01f);

  // Common: one local stretch per stretch entry, in entry order; a positive strength
  // moves the point's neighbourhood by the offset.
  Rows c(f);
  const int leftInner = Inner(f, 52, 55), leftOuter = Outer(f, 52, 55);
  const int rightInner = Inner(f, 58, 61), rightOuter = Outer(f, 58, 61);
  const Vector2 mouth = (f.Frame(84) + f.Frame(90)) * 0.5f;
  const Vector2 faceCentre = f.Frame(46);
  // 0 .. 3 mouth corners up (0, 2 the corners, 1, 3 the lower lip beside them).
  c.Up(84, 0.04f);
  c.Up(95, 0.03f);
  c.Up(90, 0.04f);
  c.Up(91, 0.03f);
  // 4 .. 11 fuller lips, away from the mouth centre.
  for (int j : {85, 86, 88, 89, 91, 92, 94, 95}) c.Away(j, mouth, 0.02f);
  c.Unused();  // 12
  // 13 .. 15 the hairline down (a smaller forehead).
  for (int k = 0; k < 3; ++k) c.Up(Forehead(f, k), -0.04f);
  // 16, 17 brows arched; 18, 19 brow heads up; 20 .. 23 brow tails up.
  c.Up(35, 0.025f);
  c.Up(40, 0.025f);
  c.Up(BrowEnd(f, 33, 37, true), 0.025f);
  c.Up(BrowEnd(f, 38, 42, true), 0.025f);
  c.Up(BrowEnd(f, 33, 37, false), 0.025f);
  c.Up(BrowEnd(f, 64, 67, false), 0.025f);
  c.Up(BrowEnd(f, 38, 42, false), 0.025f);
  c.Up(BrowEnd(f, 68, 71, false), 0.025f);
  // 24, 25 inner eye corners towards the nose; 26, 27 outer corners outward.
  c.Inward(leftInner, 0.012f);
  c.Inward(rightInner, 0.012f);
  c.Inward(leftOuter, -0.01f);
  c.Inward(rightOuter, -0.01f);
  for (int k = 0; k < 4; ++k) c.Unused();  // 28 .. 31
  // 32 .. 35 the jaw in.
  for (int j : {7, 9, 23, 25}) c.Inward(j, 0.05f);
  // 36 .. 39 chin: 36, 39 narrower, 37, 38 up (a negative strength lengthens the chin).
  c.Inward(13, 0.035f);
  c.Up(15, 0.04f);
  c.Up(17, 0.04f);
  c.Inward(19, 0.035f);
  // 40 .. 46 a smaller face: the contour towards the nose tip.
  for (int j : {4, 8, 12, 16, 20, 24, 28}) c.Towards(j, faceCentre, 0.055f);
  // 47, 48 nose tip down (a longer nose); 49, 50 nose wings up.
  c.Up(46, -0.02f);
  c.Up(49, -0.02f);
  c.Up(82, 0.02f);
  c.Up(83, 0.02f);
  // 51, 52 inner eye corners down; 53, 54 outer corners up.
  c.Up(leftInner, -0.015f);
  c.Up(rightInner, -0.015f);
  c.Up(leftOuter, 0.015f);
  c.Up(rightOuter, 0.015f);
  // 55 .. 64 shaped lips: corners up, a defined bow, a fuller lower lip.
  for (int j : {84, 90}) c.Up(j, 0.015f);
  for (int j : {86, 88}) c.Up(j, 0.012f);
  c.Up(87, -0.006f);
  for (int j : {92, 93, 94}) c.Up(j, -0.012f);
  for (int j : {85, 89}) c.Away(j, mouth, 0.01f);
  // 65 .. 71 a pout: corners in, lips out.
  c.Inward(84, 0.02f);
  c.Inward(90, 0.02f);
  c.Up(87, 0.012f);
  c.Up(93, -0.012f);
  c.Up(86, 0.01f);
  c.Up(88, 0.01f);
  c.Up(92, -0.01f);
  // 72 .. 75 brow heads thicker: upper edge up, lower edge down.
  c.Up(BrowEnd(f, 33, 37, true), 0.015f);
  c.Up(BrowEnd(f, 64, 67, true), -0.015f);
  c.Up(BrowEnd(f, 38, 42, true), 0.015f);
  c.Up(BrowEnd(f, 68, 71, true), -0.015f);
  // 76 .. 83 a wider face: the sides of the contour out.
  for (int j : {2, 5, 8, 11, 21, 24, 27, 30}) c.Inward(j, -0.06f);
  // 84, 85 temples in (a negative strength fills them).
  c.Inward(1, 0.05f);
  c.Inward(31, 0.05f);
  // 86 .. 89 nose root narrower.
  for (int j : {43, 44, 78, 79}) c.Offset(j, {-0.05f * f.Frame(j).x, 0});
  // 90, 91 upper lids up.
  c.Up(72, 0.01f);
  c.Up(75, 0.01f);

  return "face_type_normal#" + faceTypes.Text(0) + ":nose_type_normal#" + noseTypes.Text(0) +
         ":common#" + c.Text(1);
}

}  // namespace reshaping
