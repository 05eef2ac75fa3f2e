#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithms/gauss_random.h"
#include "platform/graphics/texture_2d.h"
#include "platform/math/color.h"

namespace VeskEditEngine::Common::Noise {

// Fills frames with normally distributed grey or colour noise around a mid-dark level.
// Monochrome frames keep every grey at least 20 away from its already generated
// neighbours, so the noise has no flat patches. A frame becomes a repeating, point-sampled
// texture once; later frames do not change it until it is destroyed.
class NoiseMaker {
 public:
  NoiseMaker() = default;
  explicit NoiseMaker(GaussRandom random) : mRandom(std::move(random)) {}
  virtual ~NoiseMaker() = default;

  // A new frame of iWidth x iHeight pixels, row by row, also kept in mNoiseData. Empty for
  // a non-positive size; more than kMaxSide per side or kMaxPixels in all is refused with a
  // log line and leaves mNoiseData as it was.
  std::vector<vesk::Color32> MakeNoiseFrameRGBA(int iWidth, int iHeight, _Distribute_Type eType,
                                                bool bMonoChrome);

  static constexpr int kMaxSide = 16384;
  static constexpr int kMaxPixels = 1 << 26;

  // The texture of the last frame, made on the first call; later calls return it as it
  // is. Null, with a log line, when the last frame is not width x height.
  vesk::Texture2D* createTexture2D(int width, int height);
  // Destroys the texture at once and drops the last frame.
  void destroyTexture();

  GaussRandom mRandom;
  std::unique_ptr<vesk::Texture2D> mNoiseTxt;
  std::vector<vesk::Color32> mNoiseData;

 protected:
  // Standard normal * 100/3 + 100, truncated; both arguments are unused. Virtual so that
  // a scripted source can stand in for it.
  virtual int RandomValue(_Distribute_Type eType, float fAmout);
  // Whether a generated neighbour (up-left, left, up, up-right) of pixel `index` in
  // mNoiseData has a red value within 19 of `value`.
  bool isNeighbourSame(int index, int width, int height, int value) const;
};

}  // namespace VeskEditEngine::Common::Noise
