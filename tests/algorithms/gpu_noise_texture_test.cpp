// The noise texture: the neighbour rule as it lands on the GPU, and the make-once texture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "algorithms/noise_maker.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Common::Noise {
namespace {

// Makes noise frames from a seeded generator, uploads them as textures and compares the pixels
// read back from the GPU with the frame or with a replay of the recorded draws. A frame has to be
// made before createTexture2D, which uploads the maker's stored frame and then hands back the same
// texture until destroyTexture. The fixed seeds make a test draw the same sequence on every run.
GaussRandom Seeded(uint32_t seed) {
  // The engine sits behind a shared pointer so that copies of the lambda advance one sequence
  // instead of each restarting it.
  auto engine = std::make_shared<std::mt19937>(seed);
  return GaussRandom([engine] { return std::uniform_real_distribution<double>(0, 1)(*engine); });
}

// Keeps every value it draws, so a test can replay the choices.
class RecordingNoiseMaker : public NoiseMaker {
 public:
  using NoiseMaker::NoiseMaker;
  std::vector<int> draws;

 protected:
  int RandomValue(_Distribute_Type eType, float fAmout) override {
    // Rejected draws are recorded too, as full ints before they are cut to a byte; the replay
    // needs both.
    draws.push_back(NoiseMaker::RandomValue(eType, fAmout));
    return draws.back();
  }
};

std::vector<vesk::Color32> GpuPixels(vesk::Texture2D& texture) {
  const vesk::Image image = vesk::test::ReadTexture(texture.nativeTextureId(), texture.width(), texture.height());
  std::vector<vesk::Color32> pixels;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    pixels.push_back({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], image.rgba[i + 3]});
  }
  return pixels;
}

class NoiseTextureTest : public vesk::test::GlTest {};

TEST_F(NoiseTextureTest, MonochromeTextureKeepsEveryGreyApartFromItsEarlierNeighbours) {
  constexpr int kWidth = 37, kHeight = 23;  // odd sizes: row ends and starts are exercised
  RecordingNoiseMaker maker(Seeded(20240611));
  maker.MakeNoiseFrameRGBA(kWidth, kHeight, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  vesk::Texture2D* texture = maker.createTexture2D(kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->filterMode(), vesk::FilterMode::Point);
  EXPECT_EQ(texture->wrapMode(), vesk::TextureWrapMode::Repeat);
  const std::vector<vesk::Color32> pixels = GpuPixels(*texture);
  ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);

  // Replay: each pixel takes the first draw that is at least 20 away from the stored grey
  // of every earlier neighbour (up-left, left, up, up-right in generation order).
  size_t next = 0;
  int redraws = 0;
  for (int index = 0; index < kWidth * kHeight; ++index) {
    const int row = index / kWidth, column = index % kWidth;
    std::vector<int> neighbours;
    if (row >= 1 && column >= 1) neighbours.push_back(index - kWidth - 1);
    if (column >= 1) neighbours.push_back(index - 1);
    if (row >= 1) neighbours.push_back(index - kWidth);
    // The last column has no up-right neighbour: at width 37, index 73 would otherwise look at 37,
    // the first pixel of its own row.
    if (row >= 1 && column + 1 < kWidth) neighbours.push_back(index - kWidth + 1);
    int accepted = 0;
    // The break skips the increment, so redraws counts rejected draws only.
    for (;; ++redraws) {
      ASSERT_LT(next, maker.draws.size()) << "pixel " << index << " has no accepted draw";
      accepted = maker.draws[next++];
      bool apart = true;
      // The distance is taken from the stored byte, not the raw draw: after a draw of 300, stored
      // as 44, a draw of 50 is only 6 away and is rejected.
      for (int n : neighbours) apart = apart && std::abs(int{pixels[n].r} - accepted) >= 20;
      if (apart) break;
    }
    const vesk::Color32& p = pixels[index];
    ASSERT_EQ(p.r, accepted & 0xFF) << "pixel " << index;
    ASSERT_EQ(p.g, p.r);
    ASSERT_EQ(p.b, p.r);
    ASSERT_EQ(p.a, 255);
  }
  EXPECT_EQ(next, maker.draws.size()) << "no draws beyond the last pixel's";
  EXPECT_GT(redraws, 0) << "the rule never had to redraw: a weak fixture";
}

TEST_F(NoiseTextureTest, ColourTextureShowsTheFrame) {
  NoiseMaker maker(Seeded(7));
  const std::vector<vesk::Color32> frame = maker.MakeNoiseFrameRGBA(16, 9, _Distribute_Type::GAUSS_DISTRIBUTE, false);
  vesk::Texture2D* texture = maker.createTexture2D(16, 9);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(GpuPixels(*texture), frame);
}

TEST_F(NoiseTextureTest, TextureIsMadeOnceUntilDestroyed) {
  NoiseMaker maker(Seeded(99));
  const std::vector<vesk::Color32> first = maker.MakeNoiseFrameRGBA(8, 8, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  vesk::Texture2D* texture = maker.createTexture2D(8, 8);
  ASSERT_NE(texture, nullptr);
  const std::vector<vesk::Color32> second = maker.MakeNoiseFrameRGBA(8, 8, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  // With equal frames the check below could not tell a kept texture from a refreshed one.
  ASSERT_NE(first, second);
  EXPECT_EQ(maker.createTexture2D(8, 8), texture);
  EXPECT_EQ(GpuPixels(*texture), first);

  maker.destroyTexture();
  EXPECT_EQ(maker.mNoiseTxt, nullptr);
  EXPECT_TRUE(maker.mNoiseData.empty());
  vesk::test::LogCapture log;
  EXPECT_EQ(maker.createTexture2D(8, 8), nullptr);  // the frame went with it
  EXPECT_TRUE(log.contains("NoiseMaker: no 8x8 noise texture"));

  const std::vector<vesk::Color32> third = maker.MakeNoiseFrameRGBA(4, 2, _Distribute_Type::GAUSS_DISTRIBUTE, true);
  // Nine pixels do not match the eight in the frame. The refusal leaves the frame in place, so the
  // right size still works on the next line.
  EXPECT_EQ(maker.createTexture2D(3, 3), nullptr) << "the size must hold the frame";
  ASSERT_NE(maker.createTexture2D(4, 2), nullptr);
  EXPECT_EQ(GpuPixels(*maker.mNoiseTxt), third);
}

}  // namespace
}  // namespace VeskEditEngine::Common::Noise
