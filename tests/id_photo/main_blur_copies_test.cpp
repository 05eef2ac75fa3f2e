// The two 400-wide copies made at preparation: the bilateral copy smooths noise but keeps
// edges; the blurred copy (a Gaussian of the bilateral one) is smoother still.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "main_test_fixture.h"
#include "platform/graphics/graphics.h"

namespace idphoto_test {
namespace {

constexpr int kW = 800, kH = 600;

// Dark left half, bright right half, both with fine per-pixel noise.
vesk::Image NoisyStep() {
  vesk::Image image{kW, kH, std::vector<uint8_t>(size_t(kW) * kH * 4, 255)};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      const int noise = int((x * 73856093u ^ y * 19349663u) % 25) - 12;
      const int v = (x < kW / 2 ? 60 : 200) + noise;
      uint8_t* p = image.pixel(x, y);
      p[0] = p[1] = p[2] = uint8_t(v);
    }
  }
  return image;
}

double Grey(const vesk::Image& im, int x, int y) { return im.pixel(x, y)[1]; }

// Mean absolute Laplacian away from the edge: how much fine noise is left.
double Noise(const vesk::Image& im) {
  double sum = 0;
  int n = 0;
  for (int y = 10; y < im.height - 10; ++y) {
    for (int x = 10; x < im.width - 10; ++x) {
      if (std::abs(x - im.width / 2) < 16) continue;
      sum += std::abs(4 * Grey(im, x, y) - Grey(im, x - 1, y) - Grey(im, x + 1, y) - Grey(im, x, y - 1) -
                      Grey(im, x, y + 1));
      ++n;
    }
  }
  return sum / n;
}

// Rise over the two pixels across the edge, averaged over the rows: how sharp it stays.
double EdgeRise(const vesk::Image& im) {
  double sum = 0;
  const int c = im.width / 2;
  for (int y = 10; y < im.height - 10; ++y) sum += Grey(im, c + 1, y) - Grey(im, c - 2, y);
  return sum / (im.height - 20);
}

class BlurCopies : public ComponentFixture {};

TEST_F(BlurCopies, BilateralKeepsTheEdgeAndTheGaussianSmoothsFurther) {
  Prepare(NoisyStep(), /*withFace=*/true);
  ASSERT_TRUE(main->hasPipeline());
  const vesk::Image bilateral = ReadTarget(*main->bilateralCopy());
  const vesk::Image gauss = ReadTarget(*main->blurCopy());
  vesk::RenderTexture plainTarget(bilateral.width, bilateral.height);
  plainTarget.Create();
  vesk::Graphics::Blit(source.get(), &plainTarget);
  const vesk::Image plain = ReadTarget(plainTarget);
  vesk::test::WriteForReview("idphoto_main_bilateral_copy", bilateral);
  vesk::test::WriteForReview("idphoto_main_gauss_copy", gauss);

  const double noisePlain = Noise(plain), noiseBilateral = Noise(bilateral), noiseGauss = Noise(gauss);
  const double risePlain = EdgeRise(plain), riseBilateral = EdgeRise(bilateral), riseGauss = EdgeRise(gauss);
  RecordProperty("noise", testing::PrintToString(std::vector<double>{noisePlain, noiseBilateral, noiseGauss}));
  EXPECT_LT(noiseBilateral, 0.6 * noisePlain);
  EXPECT_GT(riseBilateral, 0.85 * risePlain);
  EXPECT_LT(noiseGauss, 0.5 * noiseBilateral);
  EXPECT_LT(riseGauss, riseBilateral);
  // Levels are kept: both sides keep their brightness on average.
  EXPECT_NEAR(Grey(gauss, 50, 150), Grey(plain, 50, 150), 12);
  EXPECT_NEAR(Grey(gauss, 350, 150), Grey(plain, 350, 150), 12);
}

}  // namespace
}  // namespace idphoto_test
