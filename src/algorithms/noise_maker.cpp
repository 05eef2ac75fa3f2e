/*
 * Each pixel takes its values from the virtual RandomValue, and the finished frame stays in
 * mNoiseData, which is both what the neighbour check reads and what the texture is later built
 * from. A frame therefore has to be made before createTexture2D can succeed. Once a texture exists
 * it is handed out unchanged until destroyTexture clears both it and the frame.
 */
#include "algorithms/noise_maker.h"

#include <cstdlib>
#include <string>

#include "platform/log/log.h"

namespace VeskEditEngine::Common::Noise {
namespace {

// Far above what a working generator needs (each draw passes with at least ~1.5 %
// probability); a broken injected source gets its last draw instead of hanging.
constexpr int kMaxRedraws = 100000;

// Wraps instead of clamping: 260 is stored as 4 and -5 as 251.
uint8_t lowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

}  // namespace

// A normal draw of 0 gives 100 and one of 1.5 gives about 150.
int NoiseMaker::RandomValue(_Distribute_Type, float) {
  // |normal| stays below ~39 for any double input, so the cast cannot overflow.
  return static_cast<int>(mRandom.randomNormalDistribution() * 33.333333333333336 + 100);
}

bool NoiseMaker::isNeighbourSame(int index, int width, int height, int value) const {
  if (width <= 0 || index < 0 || static_cast<size_t>(index) > mNoiseData.size()) return false;
  const int row = index / width, column = index % width;
  auto near = [&](int neighbour) { return std::abs(int{mNoiseData[neighbour].r} - value) < 20; };
  if (row >= 1 && column >= 1 && near(index - width - 1)) return true;
  if (column >= 1 && near(index - 1)) return true;
  if (row >= 1 && near(index - width)) return true;
  // The column test keeps the last pixel of a row from reading index - width + 1, which is the
  // first pixel of its own row.
  if (row >= 1 && column + 1 < width && near(index - width + 1)) return true;
  return false;
}

std::vector<vesk::Color32> NoiseMaker::MakeNoiseFrameRGBA(int iWidth, int iHeight, _Distribute_Type eType,
                                                          bool bMonoChrome) {
  if (iWidth <= 0 || iHeight <= 0) {
    mNoiseData.clear();
    return {};
  }
  // The sides are tested first; 16384x4096 just fits the pixel limit, while 16384x16384 is
  // refused, so the int product below cannot overflow.
  if (iWidth > kMaxSide || iHeight > kMaxSide || int64_t{iWidth} * iHeight > kMaxPixels) {
    vesk::log::error("NoiseMaker: refused a " + std::to_string(iWidth) + "x" + std::to_string(iHeight) +
                     " noise frame (at most " + std::to_string(kMaxSide) + " per side and " +
                     std::to_string(kMaxPixels) + " pixels)");
    return {};
  }
  const int count = iWidth * iHeight;
  mNoiseData.assign(static_cast<size_t>(count), vesk::Color32{});
  bool gaveUp = false;
  // Row order matters: the neighbour check looks only up and left, at pixels this loop has already
  // filled.
  for (int index = 0; index < count; ++index) {
    vesk::Color32& pixel = mNoiseData[static_cast<size_t>(index)];
    if (bMonoChrome) {
      int v = RandomValue(eType, 0);
      // `draw` counts the values drawn so far, so the last one is kept when the limit is reached.
      // The very first pixel has no neighbours and takes its first draw.
      for (int draw = 1; isNeighbourSame(index, iWidth, iHeight, v); ++draw) {
        if (draw == kMaxRedraws) {
          gaveUp = true;
          break;
        }
        v = RandomValue(eType, 0);
      }
      pixel.r = pixel.g = pixel.b = lowByte(v);
    } else {
      pixel.r = lowByte(RandomValue(eType, 0));
      pixel.g = lowByte(RandomValue(eType, 0));
      pixel.b = lowByte(RandomValue(eType, 0));
    }
    pixel.a = 255;
  }
  if (gaveUp) vesk::log::warning("NoiseMaker: random source kept repeating neighbour greys; some pixels kept them");
  return mNoiseData;
}

vesk::Texture2D* NoiseMaker::createTexture2D(int width, int height) {
  // This comes before the size check, so an existing texture is returned whatever size is asked
  // for.
  if (mNoiseTxt) return mNoiseTxt.get();
  if (width <= 0 || height <= 0 || int64_t{width} * height != static_cast<int64_t>(mNoiseData.size())) {
    vesk::log::error("NoiseMaker: no " + std::to_string(width) + "x" + std::to_string(height) +
                     " noise texture from a frame of " + std::to_string(mNoiseData.size()) + " pixels");
    return nullptr;
  }
  auto texture = std::make_unique<vesk::Texture2D>(width, height, vesk::TextureFormat::RGBA32);
  if (texture->width() == 0) return nullptr;  // the constructor has logged why
  texture->name = "NoiseTexture";
  texture->SetFilterMode(vesk::FilterMode::Point);
  texture->SetWrapMode(vesk::TextureWrapMode::Repeat);
  texture->SetPixels32(mNoiseData);
  texture->Apply();
  // Stored only when complete; after a failure the member stays null and the next call tries
  // again.
  mNoiseTxt = std::move(texture);
  return mNoiseTxt.get();
}

void NoiseMaker::destroyTexture() {
  mNoiseTxt.reset();
  mNoiseData.clear();
}

}  // namespace VeskEditEngine::Common::Noise
