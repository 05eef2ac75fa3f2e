/*
 * Builds 256-level tone curves from control points, by two separate routes. Append stores points
 * in coarse slots and MakeCurve draws cubic pieces through them; AppendPS collects a free list and
 * MakeCurvePS runs a natural spline through it. Both write the row of cd.curve chosen by FChannel
 * and then copy it to Table, so FChannel has to be set beforehand. Reset returns all rows and
 * Table to the identity and drops the collected points.
 */
#include "algorithms/curve_algo.h"

#include <algorithm>
#include <string>

#include "algorithms/curve_spline.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common::Curve {
namespace {

// PlotCurve fills only the x levels it visits; even a segment from 0 to 255 averages about four
// steps per level.
constexpr int kSteps = 1024;

int ClampInput(int v) { return std::clamp(v, 0, 255); }

}  // namespace

CurveAlgo::CurveAlgo() { Reset(); }

void CurveAlgo::Reset() {
  for (auto& channel : cd.points) {
    // An x of -1 marks an empty slot; CalculateCurve skips those.
    for (auto& slot : channel) slot = {-1, -1};
    channel[0] = {0, 0};
    channel[_Curves::kSlots - 1] = {255, 255};
  }
  for (auto& channel : cd.curve) {
    for (int i = 0; i < _Curves::kLevels; ++i) channel[i] = static_cast<uint8_t>(i);
  }
  for (int i = 0; i < _Curves::kLevels; ++i) Table[i] = i;
  m_vPoints.clear();
}

void CurveAlgo::Append(int x, int y) {
  if (!ChannelOk(FChannel, "Append")) return;
  x = ClampInput(x);
  y = ClampInput(y);
  // Slots are 16 levels wide and centred on multiples of 16, so a later point in the same slot
  // replaces the earlier one. 98 and 100 both go to slot 6, and any x below 8 replaces the
  // starting (0,0).
  cd.points[FChannel][(x + 8) / 16] = {double(x), double(y)};
}

void CurveAlgo::AppendPS(int x, int y) { m_vPoints.push_back({ClampInput(x), ClampInput(y)}); }

void CurveAlgo::MakeCurve() {
  if (!ChannelOk(FChannel, "MakeCurve")) return;
  CalculateCurve(FChannel);
  for (int i = 0; i < _Curves::kLevels; ++i) Table[i] = cd.curve[FChannel][i];
}

void CurveAlgo::MakeCurvePS() {
  // With fewer than two points the row and Table stay as they were. The list is not cleared after
  // use, so later points add to it until Reset.
  if (m_vPoints.size() <= 1 || !ChannelOk(FChannel, "MakeCurvePS")) return;
  CaculateCurveExtend(FChannel);
  for (int i = 0; i < _Curves::kLevels; ++i) Table[i] = cd.curve[FChannel][i];
}

void CurveAlgo::CaculateCurveExtend(int iChannel) {
  if (!ChannelOk(iChannel, "CaculateCurveExtend") || m_vPoints.size() <= 1) return;
  std::vector<SplinePoint> points;
  points.reserve(m_vPoints.size());
  for (const CurvePoint& p : m_vPoints) points.push_back({double(p.x), double(p.y)});
  if (!SortSplinePoints(points, "CurveAlgo")) return;
  const std::array<int, 256> levels = NaturalSplineLevels(points);
  for (int i = 0; i < _Curves::kLevels; ++i) cd.curve[iChannel][i] = static_cast<uint8_t>(levels[i]);
}

std::vector<double> CurveAlgo::SecondDerivative(const std::vector<CurvePoint>& vPoints) {
  std::vector<SplinePoint> points;
  points.reserve(vPoints.size());
  for (const CurvePoint& p : vPoints) points.push_back({double(p.x), double(p.y)});
  return NaturalSplineSecondDerivatives(points);
}

int CurveAlgo::CLAMP0255(double Value) {
  if (Value < 0) return 0;
  if (Value >= 255) return 255;
  // NaN compares false above and lands here; keep it out of the integer cast.
  return Value == Value ? static_cast<int>(Value) : 0;
}

double CurveAlgo::SROUND(double x) {
  // Only half of the rounding: the caller's cast to int finishes it, as 2.6 becomes 3.1 and then
  // 3.
  if (x > 0) return x + 0.5;
  if (x < 0) return x - 0.5;
  return x;
}

int CurveAlgo::SIGN(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

bool CurveAlgo::ChannelOk(int iChannel, const char* who) const {
  if (iChannel >= 0 && iChannel < _Curves::kChannels) return true;
  VeskLogger::LogError(std::string("CurveAlgo ") + who + " : no channel row " + std::to_string(iChannel));
  return false;
}

// Expects a channel already checked by the caller, as it indexes the rows directly.
void CurveAlgo::CalculateCurve(int iChannel) {
  const auto& slots = cd.points[iChannel];
  std::array<int, _Curves::kSlots> defined{};
  int count = 0;
  for (int i = 0; i < _Curves::kSlots; ++i) {
    if (slots[i][0] != -1) defined[count++] = i;
  }
  if (count == 0) return;

  auto& curve = cd.curve[iChannel];
  const auto& first = slots[defined[0]];
  const auto& last = slots[defined[count - 1]];
  // Levels outside the outermost points are held flat: a first point of (7,40) sets levels 0 to 6
  // to 40.
  for (int i = 0; i < CLAMP0255(first[0]); ++i) curve[i] = static_cast<uint8_t>(CLAMP0255(first[1]));
  for (int i = CLAMP0255(last[0]); i < _Curves::kLevels; ++i) curve[i] = static_cast<uint8_t>(CLAMP0255(last[1]));

  for (int i = 0; i + 1 < count; ++i) {
    // Each piece also needs a neighbour on both sides; at the ends the end point stands in for the
    // missing one.
    const int p1 = defined[std::max(i - 1, 0)];
    const int p4 = defined[std::min(i + 2, count - 1)];
    PlotCurve(iChannel, p1, defined[i], defined[i + 1], p4);
  }
}

void CurveAlgo::PlotCurve(int iChannel, int p1, int p2, int p3, int p4) {
  const auto& slots = cd.points[iChannel];
  auto& curve = cd.curve[iChannel];
  Matrix geometry{};
  const int rows[] = {p1, p2, p3, p4};
  for (int r = 0; r < 4; ++r) geometry[r] = {slots[rows[r]][0], slots[rows[r]][1], 0, 0};

  // Forward differences of the cubic at a step of d.
  const double d = 1.0 / kSteps, d2 = d * d, d3 = d * d2;
  // For a*t^3 + b*t^2 + c*t + e, the rows give the value at t = 0 and its first, second and third
  // differences, after which each step needs only additions.
  const Matrix differences = {{{0, 0, 0, 1}, {d3, d2, d, 0}, {6 * d3, 2 * d2, 0, 0}, {6 * d3, 0, 0, 0}}};
  const Matrix deltas = bender_CR_compose(differences, bender_CR_compose(CR_basis, geometry));

  double x = deltas[0][0], dx = deltas[1][0], dx2 = deltas[2][0], dx3 = deltas[3][0];
  double y = deltas[0][1], dy = deltas[1][1], dy2 = deltas[2][1], dy3 = deltas[3][1];
  int lastX = CLAMP0255(x), lastY = CLAMP0255(y);
  // The loop skips unchanged positions, so the starting level has to be written here.
  curve[lastX] = static_cast<uint8_t>(lastY);
  for (int step = 0; step < kSteps; ++step) {
    // Each value must take its difference before that difference is advanced; another order would
    // trace a different curve.
    x += dx;
    dx += dx2;
    dx2 += dx3;
    y += dy;
    dy += dy2;
    dy2 += dy3;
    const int newX = CLAMP0255(SROUND(x)), newY = CLAMP0255(SROUND(y));
    if (newX != lastX || newY != lastY) curve[newX] = static_cast<uint8_t>(newY);
    lastX = newX;
    lastY = newY;
  }
}

CurveAlgo::Matrix CurveAlgo::bender_CR_compose(const Matrix& a, const Matrix& b) {
  Matrix ab{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) ab[i][j] += a[i][k] * b[k][j];
    }
  }
  return ab;
}

}  // namespace VeskEditEngine::Common::Curve
