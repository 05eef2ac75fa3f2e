/*
 * Refines a single-channel map so that its edges follow a grey picture. Both filters take their
 * coefficient maps from the same box-averaged local fit, made in float on a 0..1 scale. One
 * applies them to the picture they were fitted on; the other stretches them over a larger picture,
 * row by row in parallel. The mask function at the end prepares the greys, a float mask and a
 * radius for the second route.
 */
#include "vision/guided_filter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace vesk::host::vision {
namespace {

// Only 8-bit input is scaled; float input must already be in 0..1, or eps would no longer match
// the guide's variance.
cv::Mat AsUnitFloat(const cv::Mat& m) {
  cv::Mat f;
  m.convertTo(f, CV_32F, m.depth() == CV_8U ? 1.0 / 255.0 : 1.0);
  return f;
}

cv::Mat Box(const cv::Mat& m, int radius) {
  cv::Mat out;
  cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                cv::BORDER_REFLECT);
  return out;
}

// The filter's linear coefficients q = a * I + b, already box-averaged.
void Coefficients(const cv::Mat& guide, const cv::Mat& src, int radius, double eps, cv::Mat& a,
                  cv::Mat& b) {
  const cv::Mat I = AsUnitFloat(guide);
  const cv::Mat p = AsUnitFloat(src);
  const cv::Mat meanI = Box(I, radius);
  const cv::Mat meanP = Box(p, radius);
  const cv::Mat varI = Box(I.mul(I), radius) - meanI.mul(meanI);
  const cv::Mat covIP = Box(I.mul(p), radius) - meanI.mul(meanP);
  // With src equal to the guide, a local variance of 0.04 and eps 0.01 give a = 0.8, so much of
  // the contrast stays. Where the guide is flat, a falls to 0 and b to the local mean of src.
  cv::Mat rawA = covIP / (varI + eps);
  cv::Mat rawB = meanP - rawA.mul(meanI);
  a = Box(rawA, radius);
  b = Box(rawB, radius);
}

// Bilinear sampling positions of a full-size axis in a small one (pixel centres aligned).
struct Tap {
  int i0, i1;
  float w1;
};
std::vector<Tap> Taps(int full, int small) {
  std::vector<Tap> taps(full);
  const float ratio = static_cast<float>(small) / full;
  for (int i = 0; i < full; ++i) {
    // Stretching 4 entries over 8 pixels, i = 1 gives 1.5 * 0.5 - 0.5 = 0.25: entry 0 with a
    // quarter of entry 1 mixed in. The ends give -0.25 and 3.25, which the clamp brings to 0 and
    // 3.
    const float s = std::clamp((i + 0.5f) * ratio - 0.5f, 0.0f, static_cast<float>(small - 1));
    const int i0 = static_cast<int>(s);
    taps[i] = {i0, std::min(i0 + 1, small - 1), s - i0};
  }
  return taps;
}

}  // namespace

cv::Mat GuidedFilter(const cv::Mat& guide, const cv::Mat& src, int radius, double eps) {
  CV_Assert(guide.size() == src.size() && guide.channels() == 1 && src.channels() == 1);
  cv::Mat a, b;
  // Radius 0 would make each window a single pixel with no variance, and the guide would lose its
  // effect.
  Coefficients(guide, src, std::max(radius, 1), eps, a, b);
  return a.mul(AsUnitFloat(guide)) + b;
}

cv::Mat GuidedUpsample(const cv::Mat& guide, const cv::Mat& guideSmall, const cv::Mat& srcSmall,
                       int radius, double eps) {
  CV_Assert(guide.type() == CV_8UC1 && guideSmall.size() == srcSmall.size() &&
            guideSmall.channels() == 1 && srcSmall.channels() == 1);
  cv::Mat a, b;
  Coefficients(guideSmall, srcSmall, std::max(radius, 1), eps, a, b);

  // q = a * I + b with a and b interpolated bilinearly, one output row at a time, so a
  // 12-megapixel photo needs no full-size float copies.
  const std::vector<Tap> xs = Taps(guide.cols, a.cols);
  const std::vector<Tap> ys = Taps(guide.rows, a.rows);
  cv::Mat out(guide.size(), CV_8UC1);
  // Rows share only data they read, and each writes its own output row, so the ranges can run in
  // any order.
  cv::parallel_for_(cv::Range(0, guide.rows), [&](const cv::Range& rows) {
    for (int y = rows.start; y < rows.end; ++y) {
      const Tap ty = ys[y];
      const float* a0 = a.ptr<float>(ty.i0);
      const float* a1 = a.ptr<float>(ty.i1);
      const float* b0 = b.ptr<float>(ty.i0);
      const float* b1 = b.ptr<float>(ty.i1);
      const uint8_t* I = guide.ptr<uint8_t>(y);
      uint8_t* q = out.ptr<uint8_t>(y);
      for (int x = 0; x < guide.cols; ++x) {
        const Tap tx = xs[x];
        const auto lerp2 = [&](const float* r0, const float* r1) {
          const float top = r0[tx.i0] + (r0[tx.i1] - r0[tx.i0]) * tx.w1;
          const float bottom = r1[tx.i0] + (r1[tx.i1] - r1[tx.i0]) * tx.w1;
          return top + (bottom - top) * ty.w1;
        };
        const float v = lerp2(a0, a1) * (I[x] * (1.0f / 255.0f)) + lerp2(b0, b1);
        // The linear model can overshoot, so clamp before the narrowing cast: 1.2 would round to
        // 306 and wrap to 50.
        q[x] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      }
    }
  });
  return out;
}

cv::Mat UpsampleMaskToPhoto(const cv::Mat& bgr, const cv::Mat& work, const cv::Mat& person, double radiusPer512,
                            int minRadius, double eps, bool smoothSteps) {
  cv::Mat soft, grey, greyWork;
  person.convertTo(soft, CV_32F, 1.0 / 255.0);
  if (smoothSteps) cv::GaussianBlur(soft, soft, cv::Size(3, 3), 0);
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(work, greyWork, cv::COLOR_BGR2GRAY);
  // A longer side of 1024 with radiusPer512 = 4 gives radius 8; minRadius takes over on small
  // copies.
  const int radius =
      std::max(minRadius, static_cast<int>(std::lround(std::max(work.cols, work.rows) * radiusPer512 / 512.0)));
  return GuidedUpsample(grey, greyWork, soft, radius, eps);
}

}  // namespace vesk::host::vision
