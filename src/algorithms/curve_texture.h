#pragma once

#include <array>
#include <memory>

#include "algorithms/curve_algo.h"
#include "platform/graphics/texture_2d.h"
#include "platform/math/color.h"

namespace VeskEditEngine::Common::Curve {

// Up to four channel curves packed into one 256 x 1 lookup texture (point sampled,
// clamped): pixel i holds in its red, green, blue and alpha bytes the output level for
// input i of the red, green, blue and alpha curves. Unwritten channels hold the identity.
// Feed points to mCurveMaker, then make a channel from them.
class CurveTexture {
 public:
  static constexpr int LENGTH = 256;

  CurveTexture();

  std::array<vesk::Color32, LENGTH> mCurveData{};
  int mChannel = 0;  // the channel written last
  CurveAlgo mCurveMaker;
  std::unique_ptr<vesk::Texture2D> mDstCurveTxt;

  // Every channel back to the identity.
  void reset();
  // The maker's Catmull-Rom curve into byte `channel` (0..3) of every entry.
  void makeCurChannelCurveData(int channel);
  // The same with the maker's spline curve.
  void makeCurChannelCurveDataPS(int channel);
  // The maker's finished curve at a level (clamped to 0..255).
  int getCurveMappingRGB(int r_g_b) const;
  // Makes the texture from the data when there is none; an existing texture is kept as it
  // is (destroy it first to refresh). True.
  bool createTextureFromCurveData();
  vesk::Texture2D* getCurveTexture() const { return mDstCurveTxt.get(); }
  void destroyTexture() { mDstCurveTxt.reset(); }

 private:
  void WriteChannel(int channel);
};

}  // namespace VeskEditEngine::Common::Curve
