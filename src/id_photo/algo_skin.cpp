/*
 * Measures skin colour and brightness of a picture on the CPU. Both constructors fill the pixels,
 * their size and the face rectangle, one through a GPU copy, the other from a given array; an
 * early return leaves the size zero, so the measurements find nothing. CalAvgSoftSkin stores its
 * averages in avgAndHue, and CalSkinColorAdjust builds its matrix from them without touching the
 * pixels. CalAvgImageLight depends on neither and samples the whole picture. Pixel measurements
 * must come before Dispose, which drops the pixels but leaves the size unchanged.
 */
#include "id_photo/algo_skin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "algorithms/algo_color_space.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/log.h"

namespace VeskCommomAlgo {
namespace {

vesk::Rect ToPixels(vesk::Rect normalised, int width, int height) {
  return {normalised.x * width, normalised.y * height, normalised.width * width, normalised.height * height};
}

bool IsSkinPixel(int r, int g, int b) {
  const int maxC = std::max({r, g, b}), minC = std::min({r, g, b});
  // Red must lead clearly: (200, 150, 120) passes, while (200, 190, 120) fails because red and
  // green are only 10 apart.
  return r > g && r > b && b >= 21 && r >= 96 && g >= 41 && maxC - minC >= 16 && std::abs(r - g) >= 16;
}

// A pixel coordinate truncated to int, saturating: NaN gives 0 and values beyond any
// picture stop at a bound whose sum with another still fits an int.
int PixelIndex(float v) {
  constexpr float kLimit = float(1 << 29);
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// A float that truncates into a byte; out-of-range and NaN values saturate.
uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return static_cast<uint8_t>(v);
}

}  // namespace

ALGO_Skin::ALGO_Skin(vesk::Texture* org, vesk::Rect normalisedFaceRect) {
  if (org == nullptr) return;
  const vesk::TemporaryRenderTexture square(kAnalysisSize, kAnalysisSize);
  if (!square) {
    vesk::log::error("ALGO_Skin: no render target for the analysis image");
    return;
  }
  auto image = std::make_unique<vesk::Texture2D>(kAnalysisSize, kAnalysisSize);
  {
    const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
    vesk::Graphics::Blit(org, square.get());  // the whole picture squeezed into the square
    vesk::RenderTexture::SetActive(square.get());
    image->ReadPixels({0, 0, float(kAnalysisSize), float(kAnalysisSize)}, 0, 0);
  }
  image->Apply();

  // Must come before the move, which leaves image null.
  orgColors = image->GetPixels32();
  texture = std::move(image);
  orgWidth = orgHight = kAnalysisSize;
  // The squeeze scales x and y separately, so a normalised rectangle still fits: x 0.25 and width
  // 0.5 become 100 and 200 pixels.
  faceRect = ToPixels(normalisedFaceRect, orgWidth, orgHight);
}

ALGO_Skin::ALGO_Skin(std::span<const vesk::Color32> pixels, int width, int height, vesk::Rect normalisedFaceRect) {
  // The sign checks come first because a negative size would turn into a huge size_t; widening
  // before the product avoids int overflow.
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) {
    vesk::log::error("ALGO_Skin: " + std::to_string(pixels.size()) + " pixels do not make a " +
                     std::to_string(width) + " x " + std::to_string(height) + " picture");
    return;
  }
  orgColors.assign(pixels.begin(), pixels.end());
  texture = std::make_unique<vesk::Texture2D>(width, height);
  texture->SetPixels32(orgColors);
  orgWidth = width;
  orgHight = height;
  faceRect = ToPixels(normalisedFaceRect, orgWidth, orgHight);
}

ALGO_Skin::~ALGO_Skin() = default;

SkinHueAndAvgStruct ALGO_Skin::CalAvgSoftSkin() {
  // Start and size are truncated separately and the end is exclusive: x 10.6 with width 20.6
  // covers columns 10 to 29.
  const int x0 = PixelIndex(faceRect.x), x1 = x0 + PixelIndex(faceRect.width);
  const int y0 = PixelIndex(faceRect.y), y1 = y0 + PixelIndex(faceRect.height);
  // Rows and columns outside the picture are skipped rather than read.
  const int xs = std::max(x0, 0), xe = std::min(x1, orgWidth);
  const int ys = std::max(y0, 0), ye = std::min(y1, orgHight);

  float skinSum[3] = {0, 0, 0}, otherSum[3] = {0, 0, 0};
  int skinCount = 0, otherCount = 0;
  int yellowCount = 0, redCount = 0;
  float yellowSum = 0, redSum = 0;
  for (int x = xs; x < xe; ++x) {
    for (int y = ys; y < ye; ++y) {
      const vesk::Color32 c = orgColors[size_t(y) * orgWidth + x];
      if (!IsSkinPixel(c.r, c.g, c.b)) {
        otherSum[0] += c.r, otherSum[1] += c.g, otherSum[2] += c.b;
        ++otherCount;
        continue;
      }
      skinSum[0] += c.r, skinSum[1] += c.g, skinSum[2] += c.b;
      ++skinCount;
      const int h = ALGO_ColorSpace::RgbToHsv(c).H;
      if (h >= 1 && h <= 59) {
        ++yellowCount;
        yellowSum += h;
      } else if (h < 30 || h > 280) {
        ++redCount;
        redSum += h;
      }
    }
  }

  // One skin pixel is enough to use the skin sums; without any, the other pixels stand in, so
  // count is zero only when the clipped rectangle is empty.
  const float* sum = skinCount > 0 ? skinSum : otherSum;
  const int count = skinCount > 0 ? skinCount : otherCount;
  SkinHueAndAvgStruct result;
  if (count == 0) {
    // A rectangle without pixels: nothing to measure. A zero average tells the shaders to
    // fall back to their generic skin model.
    vesk::log::warning("ALGO_Skin: the face rectangle holds no pixels");
    result.skinAvgColor32 = {0, 0, 0, 255};
    avgAndHue = result;
    return result;
  }
  const vesk::Vector3 avg{sum[0] / count, sum[1] / count, sum[2] / count};
  result.skinAvgColor32 = {ToByte(avg.x), ToByte(avg.y), ToByte(avg.z), 255};
  // Taken from the untruncated average; 250 maps to 1, so a full 255 gives 1.02.
  result.skinAvg = avg * 0.004f;
  const float h0 = static_cast<float>(ALGO_ColorSpace::RgbToHsv(result.skinAvgColor32).H);
  // A group without pixels takes the hue of the average colour, which also avoids dividing by
  // zero. Degrees become turns: 36 gives 0.1.
  result.skinYellowAvg = (yellowCount > 0 ? yellowSum / yellowCount : h0) / 360.0f;
  result.skinRedAvg = (redCount > 0 ? redSum / redCount : h0) / 360.0f;
  avgAndHue = result;
  return result;
}

SkinColorAdjustStruct ALGO_Skin::CalSkinColorAdjust() {
  const vesk::Color32 avg = avgAndHue.skinAvgColor32;
  if (avg.r == 0 && avg.g == 0 && avg.b == 0) return {};  // black: nine zeros, nothing stored
  const float r = avg.r, g = avg.g, b = avg.b;
  if (avg.r == 0) {
    // The correction is scaled by the red byte; without red there is no skin to pull, so
    // the matrix stays the identity.
    skinColorAdjust = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return skinColorAdjust;
  }

  const HSVColor hsv = ALGO_ColorSpace::RgbToHsv(avg);
  vesk::Color32 target;
  if (hsv.S != 0 && hsv.V != 0) {
    // Saturation falls as V rises, keeping their product roughly constant: V 204 gives 0.196 / 0.8
    // * 255, truncated to 62.
    const auto s = static_cast<int32_t>((0.19607843f / (hsv.V / 255.0f)) * 255.0f);
    target = ALGO_ColorSpace::HsvToRgb({20, s, hsv.V});
  } else {
    target = ALGO_ColorSpace::HsvToRgb(hsv);
  }
  // All three differences are percentages of the red byte, capped at 100 from above only: red 200
  // with target 220 gives 10.
  const float dR = std::min(100.0f, (target.r - r) / r * 100.0f);
  const float dG = std::min(100.0f, (target.g - g) / r * 100.0f);
  const float dB = std::min(100.0f, (target.b - b) / r * 100.0f);

  const uint8_t m = std::max({avg.r, avg.g, avg.b});
  // Rows are built in percent and scaled by 0.01 at the end, so zero differences give the
  // identity. On a tie for the largest channel, red wins over green and green over blue.
  vesk::Vector3 rowR{100 - dR / 2, -dR / 2, 0}, rowG, rowB;
  if (m == avg.r) {
    rowG = {dG, 100 - dG / 2, -dG / 2};
    rowB = {dB, -dB / 2, 100 - dB / 2};
  } else if (m == avg.g) {
    rowG = {-dG / 2, 100 + dG, 0};
    rowB = {dB, -dB / 2, 100 - dB / 2};
  } else {
    rowG = {-dG / 2, 100 - dG / 2, 0};
    rowB = {-dB / 2, -dB / 2, 100 + dB};
  }
  skinColorAdjust = {rowR * 0.01f, rowG * 0.01f, rowB * 0.01f};
  return skinColorAdjust;
}

LightAdjustStruct ALGO_Skin::CalAvgImageLight() {
  LightAdjustStruct result;
  // Rows follow the aspect ratio for 250 columns: 1000 x 500 gives 125 rows and steps of 4 both
  // ways, while 400 x 400 gives steps of 1 and reads every pixel. A width below 250 makes stepX
  // zero.
  const int rows = orgWidth > 0 ? orgHight * 250 / orgWidth : 0;
  const int stepX = orgWidth / 250;
  const int stepY = rows > 0 ? orgHight / rows : 0;
  if (stepX <= 0 || stepY <= 0) {
    // An empty analyser or one too small to sample on the 250 grid.
    lightAdjust = result;
    return result;
  }
  double sumLog = 0;
  int maxL = 0;
  long n = 0;
  for (int x = 0; x < orgWidth; x += stepX) {
    for (int y = 0; y < orgHight; y += stepY) {
      const vesk::Color32 c = orgColors[size_t(y) * orgWidth + x];
      const int l = static_cast<int>(0.71f * c.g + 0.22f * c.r + 0.07f * c.b);
      maxL = std::max(maxL, l);
      // The offset keeps the logarithm finite for black pixels, where l is 0.
      sumLog += std::log(l + 0.0001);
      ++n;
    }
  }
  // This is the geometric mean, which bright spots raise less than a plain mean: 16 and 64 give
  // 32, not 40. Positive steps imply a non-empty picture, so n is at least 1.
  result.LWAvg = static_cast<float>(std::exp(sumLog / n) / 255.0);
  result.LWMax = maxL / 255.0f;
  lightAdjust = result;
  return result;
}

void ALGO_Skin::Dispose() {
  orgColors.clear();
  // clear alone keeps the allocation; this asks for the memory back. Stored results remain, so
  // CalSkinColorAdjust still has its input.
  orgColors.shrink_to_fit();
  texture.reset();
}

}  // namespace VeskCommomAlgo
