#pragma once

#include <array>
#include <cmath>

#include "vision/face_types.h"

namespace vesk::host::vision::test {

// A frontal face drawn from simple curves in dlib's 68-point order (picture pixels, y down):
// `centre` is the middle between the eyes, `a` half the face width. Symmetric by
// construction; `skew` moves points by a deterministic, asymmetric amount.
inline Landmarks68 SyntheticFace68(cv::Point2f centre, float a, float skew = 0.0f) {
  Landmarks68 p{};
  const float pi = 3.14159265f;
  const float b = 1.55f * a;  // eyes to chin
  for (int i = 0; i <= 16; ++i) {
    const float t = pi * i / 16.0f;
    p[i] = centre + cv::Point2f(-a * std::cos(t), b * std::sin(t));
  }
  for (int side = 0; side < 2; ++side) {
    const float s = side == 0 ? -1.0f : 1.0f;
    for (int k = 0; k < 5; ++k) {  // outer -> inner on the left, inner -> outer on the right
      const float u = side == 0 ? k / 4.0f : 1.0f - k / 4.0f;  // 0 outer, 1 inner
      const float x = 0.8f - 0.65f * u;
      p[17 + 5 * side + k] = centre + cv::Point2f(s * x * a, -0.38f * a - 0.1f * a * std::sin(pi * (0.3f + 0.7f * u)));
    }
    // Eye: corners at 0.59a and 0.25a from the middle, lids at a third and two thirds.
    const cv::Point2f eye = centre + cv::Point2f(s * 0.42f * a, 0);
    const float hw = 0.17f * a, up = 0.075f * a, down = 0.06f * a;
    const cv::Point2f outer = eye + cv::Point2f(s * hw, 0), inner = eye - cv::Point2f(s * hw, 0);
    const cv::Point2f lidOuter = eye + cv::Point2f(s * hw / 3, 0), lidInner = eye - cv::Point2f(s * hw / 3, 0);
    if (side == 0) {
      p[36] = outer; p[37] = lidOuter + cv::Point2f(0, -up); p[38] = lidInner + cv::Point2f(0, -up);
      p[39] = inner; p[40] = lidInner + cv::Point2f(0, down); p[41] = lidOuter + cv::Point2f(0, down);
    } else {
      p[42] = inner; p[43] = lidInner + cv::Point2f(0, -up); p[44] = lidOuter + cv::Point2f(0, -up);
      p[45] = outer; p[46] = lidOuter + cv::Point2f(0, down); p[47] = lidInner + cv::Point2f(0, down);
    }
  }
  for (int k = 0; k < 4; ++k) p[27 + k] = centre + cv::Point2f(0, (-0.05f + 0.17f * k) * a);
  for (int k = 0; k < 5; ++k) {
    const float x = (k - 2) * 0.13f;
    p[31 + k] = centre + cv::Point2f(x * a, (0.62f - 0.06f * std::abs(k - 2)) * a);
  }
  const cv::Point2f mouth = centre + cv::Point2f(0, 0.95f * a);
  const float mw = 0.4f * a;
  for (int k = 0; k < 12; ++k) {  // 48 left corner, 49..53 upper, 54 right corner, 55..59 lower
    const float t = pi * (1.0f - k / 6.0f);  // pi .. -pi: left, over the top, right, under
    const float h = k <= 6 ? 0.16f * a : 0.2f * a;
    p[48 + k] = mouth + cv::Point2f(mw * std::cos(t), -h * std::sin(t));
  }
  for (int k = 0; k < 8; ++k) {  // 60 left inner corner, 61..63 upper, 64 right, 65..67 lower
    const float t = pi * (1.0f - k / 4.0f);
    p[60 + k] = mouth + cv::Point2f(0.75f * mw * std::cos(t), -0.04f * a * std::sin(t));
  }
  if (skew != 0.0f) {
    for (int i = 0; i < kDetectorPointCount; ++i) {
      p[i] += cv::Point2f(skew * std::sin(1.7f * i + 0.3f), skew * std::cos(2.3f * i));
    }
  }
  return p;
}

// Mirror partners (the same feature on the other side) in each model.
inline std::array<int, kDetectorPointCount> Mirror68() {
  std::array<int, kDetectorPointCount> m{};
  for (int i = 0; i < 68; ++i) m[i] = i;
  auto pair = [&](int a, int b) { m[a] = b; m[b] = a; };
  for (int i = 0; i <= 16; ++i) m[i] = 16 - i;
  for (int i = 0; i < 5; ++i) pair(17 + i, 26 - i);
  for (int i = 0; i < 5; ++i) m[31 + i] = 35 - i;
  pair(36, 45); pair(37, 44); pair(38, 43); pair(39, 42); pair(40, 47); pair(41, 46);
  pair(48, 54); pair(49, 53); pair(50, 52); pair(55, 59); pair(56, 58);
  pair(60, 64); pair(61, 63); pair(65, 67);
  return m;
}

inline std::array<int, kLandmarkCount> Mirror106() {
  std::array<int, kLandmarkCount> m{};
  for (int i = 0; i < 106; ++i) m[i] = i;
  auto pair = [&](int a, int b) { m[a] = b; m[b] = a; };
  for (int i = 0; i <= 32; ++i) m[i] = 32 - i;
  for (int i = 0; i < 5; ++i) pair(33 + i, 42 - i);
  for (int i = 0; i < 5; ++i) m[47 + i] = 51 - i;
  pair(52, 61); pair(53, 60); pair(54, 59); pair(55, 58); pair(56, 63); pair(57, 62);
  for (int i = 0; i < 4; ++i) pair(64 + i, 71 - i);
  pair(72, 75); pair(73, 76); pair(74, 77);
  pair(78, 79); pair(80, 81); pair(82, 83);
  pair(84, 90); pair(85, 89); pair(86, 88); pair(91, 95); pair(92, 94);
  pair(96, 100); pair(97, 99); pair(101, 103);
  pair(104, 105);
  return m;
}

}  // namespace vesk::host::vision::test
