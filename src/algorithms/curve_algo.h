#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "algorithms/curve_point.h"

namespace VeskEditEngine::Common::Curve {

// Slot table and finished curve of each channel row.
struct _Curves {
  static constexpr int kChannels = 1, kSlots = 17, kLevels = 256;
  // x, y per slot; -1, -1 marks an unused slot.
  std::array<std::array<std::array<double, 2>, kSlots>, kChannels> points{};
  std::array<std::array<uint8_t, kLevels>, kChannels> curve{};
};

// Builds a 256-level tone curve from a few control points, in one of two ways:
// - Catmull-Rom through up to 17 fixed slots (Append, MakeCurve): a point at level x lands
//   in slot (x + 8) / 16 and replaces what was there; the curve is plotted by forward
//   differencing 1024 steps per segment.
// - A natural cubic spline through freely placed points (AppendPS, MakeCurvePS).
class CurveAlgo {
 public:
  using Matrix = std::array<std::array<double, 4>, 4>;

  CurveAlgo();

  std::vector<CurvePoint> m_vPoints;
  Matrix CR_basis = {{{-0.5, 1.5, -1.5, 0.5}, {1.0, -2.5, 2.0, -0.5}, {-0.5, 0.0, 0.5, 0.0}, {0.0, 1.0, 0.0, 0.0}}};
  _Curves cd;
  std::array<int, 256> Table{};
  int FChannel = 0;

  // Slots empty but the two ends (0, 0) and (255, 255); identity curve; no free points.
  void Reset();
  void Append(int x, int y);
  void AppendPS(int x, int y);
  void MakeCurve();
  // Needs at least two free points; with fewer the curve stays as it was. Points sharing
  // an x leave it as it was too, with a log line.
  void MakeCurvePS();
  void CaculateCurveExtend(int iChannel);
  void CalclateCurveExtend(int iChannel) { CaculateCurveExtend(iChannel); }

  // Second derivatives of the natural cubic spline through the points, in their order.
  static std::vector<double> SecondDerivative(const std::vector<CurvePoint>& vPoints);
  static int CLAMP0255(double Value);
  static double SROUND(double x);
  static int SIGN(double x);

 private:
  bool ChannelOk(int iChannel, const char* who) const;
  void CalculateCurve(int iChannel);
  void PlotCurve(int iChannel, int p1, int p2, int p3, int p4);
  static Matrix bender_CR_compose(const Matrix& a, const Matrix& b);
};

}  // namespace VeskEditEngine::Common::Curve
