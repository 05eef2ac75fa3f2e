#include "face_model/extend_points.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "algorithms/bezier_assistant.h"
#include "face_model/creat_delta_point.h"
#include "face_model/eye_mouth_state.h"
#include "face_model/face_landmarks.h"

namespace VeskEditEngine {
namespace {

using vesk::Vector2;
using VeskCameraEngine::BezierAssistant;

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

float Distance(Vector2 a, Vector2 b) { return Vector2::Distance(a, b); }

// The point X with a = w * b + (1 - w) * X: a pushed away from b.
Vector2 Extrapolate(Vector2 a, Vector2 b, float w) {
  if (w == 0.5f) return (a - b * 0.5f) * 2.0f;
  return (a - b * w) / (1.0f - w);
}

void Bez(std::vector<Vector2>& E, Vector2 p0, Vector2 p1, Vector2 p2, int count) {
  BezierAssistant::AddBesierPoints(E, p0, p1, p2, count, 0, 0);
}

void BezD(std::vector<Vector2>& E, Vector2 p0, Vector2 p1, Vector2 p2, Vector2 shift, int count) {
  BezierAssistant::AddBesierPointsWithDirection(E, p0, p1, p2, shift, count, 0, 0);
}

// Forehead top and the arc over the forehead, from near L[32] over the top to near L[0]
// (points 0..16). The arc's height above the contour line follows 1 - 2^(-10 r).
void AppendForehead(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const float k1 = (L[0].y - L[32].y) / (L[0].x - L[32].x);
  const float b1 = L[0].y - k1 * L[0].x;
  const float k2 = (L[43].y - L[49].y) / (L[43].x - L[49].x);
  Vector2 I;
  I.x = ((L[43].y - k2 * L[43].x) - b1) / (k1 - k2);
  I.y = b1 + k1 * I.x;
  const Vector2 top = Extrapolate(Mid(I, L[43]), L[49], 0.58f);
  E.push_back(top);

  const float c = std::sqrt(k1 * k1 + 1.0f);
  const float height = std::fabs(k1 * top.x - top.y + b1) / c;
  auto arcPoint = [&](Vector2 start, float r) {
    const float x = start.x + (I.x - start.x) * r;
    const Vector2 q(x, b1 + k1 * x);  // on the contour line
    const float m = q.y - k2 * x;     // the parallel to the nose axis through q
    const float h = height * (1.0f - std::pow(2.0f, -10.0f * r));
    float px = (c * h - (b1 - m)) / (k1 - k2);
    Vector2 p(px, m + k2 * px);
    if (Vector2::Dot(top - I, p - q) < 0) {  // on the chin's side of the line: the other root
      px = (-c * h - (b1 - m)) / (k1 - k2);
      p = Vector2(px, m + k2 * px);
    }
    return p;
  };
  constexpr float kRatios[] = {0.02f, 0.05f, 0.085f, 0.135f, 0.21f, 0.35f, 0.55f, 0.75f};
  for (float r : kRatios) E.push_back(arcPoint(L[32], r));
  for (auto it = std::rbegin(kRatios); it != std::rend(kRatios); ++it) E.push_back(arcPoint(L[0], *it));
}

// Forehead filling and the contour pushed outward, away from the nose tip (17..56).
void AppendForeheadFillAndRim(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 between = Extrapolate(Mid(L[38], L[37]), L[46], 0.3f);
  const float t = Distance(E[3], between) / Distance(E[3], E[14]);
  CreatDeltaPoint(E, E[12], E[5], t, 6);
  const Vector2 browMiddle = L[37] * t + L[38] * (1.0f - t);
  E.push_back(browMiddle);
  E.push_back(Mid(browMiddle, L[43]));
  const float push = 0.2f * Distance(L[55], L[58]);
  for (int i = 0; i <= 32; ++i) E.push_back(L[i] + (L[i] - L[46]) * (push / Distance(L[i], L[46])));
}

// Fans from the contour towards the eye, nose and mouth (57..311).
void AppendCheekFans(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 n44 = Mid(L[44], L[45]);

  const float left = Distance(L[43], L[1]);
  const float r1 = Distance(L[43], L[52]) / left;
  const float r2 = Distance(L[44], L[52]) / left;
  CreatDeltaPoint(E, E[16], L[33], r1, 6);
  CreatDeltaPoint(E, L[0], L[52] * 0.6f + L[33] * 0.4f, r1, 10);
  CreatDeltaPoint(E, L[1], L[52], r1, 10);
  CreatDeltaPoint(E, L[2], L[44], r2, 16);
  CreatDeltaPoint(E, L[3], n44, r2, 16);
  E.push_back(n44);
  CreatDeltaPoint(E, L[4], L[45], r2, 16);
  CreatDeltaPoint(E, L[5], L[80], r2, 14);
  CreatDeltaPoint(E, L[6], L[82], r2, 14);
  CreatDeltaPoint(E, L[7], L[49], r2, 16);
  CreatDeltaPoint(E, L[8], Mid(L[84], L[47]), r2, 12);
  CreatDeltaPoint(E, L[9], L[84], r2, 8);

  const float right = Distance(L[43], L[31]);
  const float r3 = Distance(L[43], L[61]) / right;
  const float r4 = Distance(L[44], L[61]) / right;
  CreatDeltaPoint(E, E[1], L[42], r3, 6);
  CreatDeltaPoint(E, L[32], L[61] * 0.6f + L[42] * 0.4f, r3, 10);
  CreatDeltaPoint(E, L[31], L[61], r3, 10);
  CreatDeltaPoint(E, L[30], L[44], r4, 16);
  CreatDeltaPoint(E, L[29], n44, r4, 16);
  CreatDeltaPoint(E, L[28], L[45], r4, 16);
  CreatDeltaPoint(E, L[27], L[81], r4, 14);
  CreatDeltaPoint(E, L[26], L[83], r4, 14);
  CreatDeltaPoint(E, L[25], L[49], r4, 16);
  // The right side ends at the inner mouth corner where the left uses the outer one.
  CreatDeltaPoint(E, L[24], Mid(L[100], L[51]), r4, 12);
  CreatDeltaPoint(E, L[23], L[100], r4, 8);
}

// Rim outside the lips: outer lip points pushed away from the inner lip (312..323).
void AppendLipRim(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  struct Row {
    int outer, inner;
    float weight;
  };
  constexpr Row kRows[] = {{85, 97, 0.5f},  {86, 98, 0.4f},  {87, 98, 0.55f}, {88, 98, 0.4f},
                           {89, 99, 0.5f},  {95, 103, 0.4f}, {94, 102, 0.3f}, {94, 103, 0.4f},
                           {93, 102, 0.4f}, {92, 101, 0.4f}, {92, 102, 0.3f}, {91, 101, 0.4f}};
  for (const Row& row : kRows) E.push_back(Extrapolate(L[row.outer], L[row.inner], row.weight));
}

// Outer lip, then (after closing a nearly shut mouth) inner lip (324..411).
void AppendLips(std::vector<Vector2>& L, std::vector<Vector2>& E) {
  Bez(E, L[84], L[85], L[86], 9);
  Bez(E, L[86], L[87], L[88], 7);
  Bez(E, L[88], L[89], L[90], 9);
  Bez(E, L[90], L[91], L[92], 9);
  Bez(E, L[92], L[93], L[94], 9);
  Bez(E, L[94], L[95], L[84], 9);
  CheckIsMouthClosed(L);
  Bez(E, L[96], L[97], L[98], 9);
  Bez(E, L[98], L[99], L[100], 9);
  Bez(E, L[100], L[101], L[102], 9);
  Bez(E, L[102], L[103], L[96], 9);
}

// Brows, the upper edge a tenth of the brow thickness higher, the lower edge as much
// lower (412..461).
void AppendBrows(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 dl = (L[35] - L[65]) * 0.1f;
  E.push_back(L[33]);
  BezD(E, L[37], L[36], L[35], dl, 6);
  BezD(E, L[35], L[34], L[33], dl, 6);
  BezD(E, L[67], L[66], L[65], -dl, 6);
  BezD(E, L[65], L[64], L[33], -dl, 6);
  const Vector2 dr = (L[40] - L[70]) * 0.1f;
  E.push_back(L[42]);
  BezD(E, L[38], L[39], L[40], dr, 6);
  BezD(E, L[40], L[41], L[42], dr, 6);
  BezD(E, L[68], L[69], L[70], -dr, 6);
  BezD(E, L[70], L[71], L[42], -dr, 6);
}

// Eye sockets: a curve from the outer brow end over the upper lid to beside the nose
// bridge (462..493); then nearly shut eyes are closed.
void AppendEyeSockets(std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 v = (L[44] - L[43]) * 0.7f;
  const float bridge = 0.5f * Distance(L[43], L[44]);
  {
    const Vector2 a = L[73] + v;
    const float m = std::min(bridge, 0.5f * Distance(L[66], L[72]));
    const Vector2 b = L[52] * 0.6f + L[33] * 0.4f;
    const Vector2 c = BezierAssistant::ExtensionPoint(a, L[72], m);
    const Vector2 f = L[78] * 0.7f + L[67] * 0.3f;
    E.push_back(f);
    BezD(E, b, c, f, Vector2(0, 0), 15);
  }
  {
    const Vector2 a = L[76] + v;
    const float m = std::min(bridge, 0.5f * Distance(L[69], L[75]));
    const Vector2 b = L[61] * 0.6f + L[42] * 0.4f;
    const Vector2 c = BezierAssistant::ExtensionPoint(a, L[75], m);
    const Vector2 f = L[79] * 0.7f + L[68] * 0.3f;
    E.push_back(f);
    BezD(E, b, c, f, Vector2(0, 0), 15);
  }
  CheckIsEyeClosed(L);
}

// Eye contours, the upper lid 2 % of the lid opening higher, the lower as much lower
// (494..557).
void AppendEyes(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 wl = (L[72] - L[73]) * 0.02f;
  BezD(E, L[52], L[53], L[72], wl, 8);
  BezD(E, L[72], L[54], L[55], wl, 8);
  BezD(E, L[55], L[56], L[73], -wl, 8);
  BezD(E, L[73], L[57], L[52], -wl, 8);
  const Vector2 wr = (L[75] - L[76]) * 0.02f;
  BezD(E, L[61], L[60], L[75], wr, 8);
  BezD(E, L[75], L[59], L[58], wr, 8);
  BezD(E, L[58], L[63], L[76], -wr, 8);
  BezD(E, L[76], L[62], L[61], -wr, 8);
}

// Nose (558..562) and the landmarks taken over as they are (563..611).
void AppendNoseAndLandmarks(const std::vector<Vector2>& L, std::vector<Vector2>& E) {
  const Vector2 n = Mid(L[45], L[46]);
  E.push_back(n);
  E.push_back(Mid(n, L[80]));
  E.push_back(Mid(n, L[81]));
  E.push_back(Mid(L[46], L[82]));
  E.push_back(Mid(L[46], L[83]));
  for (int i = 0; i <= 31; ++i) E.push_back(L[i]);
  for (int i = 43; i <= 51; ++i) E.push_back(L[i]);
  for (int i = 78; i <= 83; ++i) E.push_back(L[i]);
  E.push_back(L[104]);
  E.push_back(L[105]);
}

bool AllFinite(const std::vector<Vector2>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// `points` turned by `angle` radians about `centre`, in double precision.
std::vector<Vector2> Rotated(const std::vector<Vector2>& points, Vector2 centre, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  std::vector<Vector2> out;
  out.reserve(points.size());
  for (Vector2 p : points) {
    const double x = static_cast<double>(p.x) - centre.x, y = static_cast<double>(p.y) - centre.y;
    out.emplace_back(static_cast<float>(centre.x + x * c - y * s),
                     static_cast<float>(centre.y + x * s + y * c));
  }
  return out;
}

// The construction, appending to E; L is the working copy, which the eye and mouth
// closing steps change.
void AppendExtendedPoints(std::vector<Vector2>& L, std::vector<Vector2>& E) {
  if (L.size() < kLandmarkCount)
    throw std::invalid_argument("CalExtendPoints needs 106 landmarks, got " + std::to_string(L.size()));
  E.reserve(E.size() + kExtendedPointCount);
  AppendForehead(L, E);
  AppendForeheadFillAndRim(L, E);
  AppendCheekFans(L, E);
  AppendLipRim(L, E);
  AppendLips(L, E);
  AppendBrows(L, E);
  AppendEyeSockets(L, E);
  AppendEyes(L, E);
  AppendNoseAndLandmarks(L, E);
}

}  // namespace

bool CalExtendPoints(VeskFaceFeature& feature) {
  std::vector<Vector2>& E = feature.ExtentionFaceMaskPoints1;
  E.clear();
  std::vector<Vector2> working = feature.OrgPoints;
  AppendExtendedPoints(working, E);
  if (AllFinite(E)) return true;

  // Infinite slopes: build in a turned frame and turn the points back.
  constexpr double kTurn = 0.7853981633974483;  // 45 degrees
  Vector2 centre;
  for (size_t i = 0; i < kLandmarkCount; ++i) centre += feature.OrgPoints[i] / static_cast<float>(kLandmarkCount);
  std::vector<Vector2> turned = Rotated(feature.OrgPoints, centre, kTurn);
  std::vector<Vector2> points;
  AppendExtendedPoints(turned, points);
  if (!AllFinite(points)) return false;
  E = Rotated(points, centre, -kTurn);
  return AllFinite(E);
}

}  // namespace VeskEditEngine
