#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/graphics/texture_2d.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace vesk {
class Texture;
}

namespace VeskCommomAlgo {

struct SkinHueAndAvgStruct {
  vesk::Color32 skinAvgColor32;  // average skin colour, alpha 255
  vesk::Vector3 skinAvg;         // the same average (r, g, b) times 0.004
  float skinRedAvg = 0;          // mean hue of the reddish skin pixels, in turns
  float skinYellowAvg = 0;       // mean hue of the yellowish skin pixels, in turns
};

// Rows of a colour-correction matrix that pulls the skin toward a reference hue.
struct SkinColorAdjustStruct {
  vesk::Vector3 R_Adjust;
  vesk::Vector3 G_Adjust;
  vesk::Vector3 B_Adjust;
};

struct LightAdjustStruct {
  float LWAvg = 0;  // log-average brightness, 0..1
  float LWMax = 0;  // largest brightness, 0..1
};

// CPU skin analysis on a 400 x 400 copy of the picture: average skin colour and hues
// inside the face rectangle, a skin colour correction and the picture's log-average
// brightness. Made once per preparation; the measurements are cheap and fixed in cost.
class ALGO_Skin {
 public:
  static constexpr int kAnalysisSize = 400;

  // `org` is scaled to 400 x 400 on the GPU and read back; `faceRect` is normalised
  // (0..1, origin bottom left). A null `org` leaves the analyser empty.
  ALGO_Skin(vesk::Texture* org, vesk::Rect faceRect);
  // The same from pixels already at hand (bottom row first, `width` x `height`); a
  // mismatched array leaves the analyser empty.
  ALGO_Skin(std::span<const vesk::Color32> pixels, int width, int height, vesk::Rect faceRect);
  ALGO_Skin(const ALGO_Skin&) = delete;
  ALGO_Skin& operator=(const ALGO_Skin&) = delete;
  ~ALGO_Skin();

  SkinHueAndAvgStruct CalAvgSoftSkin();
  // Uses the stored result of CalAvgSoftSkin: call that first.
  SkinColorAdjustStruct CalSkinColorAdjust();
  LightAdjustStruct CalAvgImageLight();
  // Drops the pixels and the CPU texture.
  void Dispose();

  bool empty() const { return orgColors.empty(); }

  std::vector<vesk::Color32> orgColors;      // bottom row first
  std::unique_ptr<vesk::Texture2D> texture;  // the analysis image
  int32_t orgWidth = 0;
  int32_t orgHight = 0;
  vesk::Rect faceRect;  // in analysis-image pixels
  SkinHueAndAvgStruct avgAndHue;
  SkinColorAdjustStruct skinColorAdjust;
  LightAdjustStruct lightAdjust;
};

}  // namespace VeskCommomAlgo
