/*
 * Packs one curve per byte lane of a 256-entry colour array and uploads that array as a texture.
 * The two make methods run the shared curve maker and copy its Table into a single lane, so
 * channels can be built one after another while the other lanes keep their content. Later changes
 * to the array reach the texture only after destroyTexture and another createTextureFromCurveData.
 */
#include "algorithms/curve_texture.h"

#include <algorithm>
#include <string>

#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Common::Curve {

CurveTexture::CurveTexture() { reset(); }

// Touches only the colour array: the maker's points and Table, mChannel and an existing texture
// stay as they are.
void CurveTexture::reset() {
  for (int i = 0; i < LENGTH; ++i) {
    const auto v = static_cast<uint8_t>(i);
    mCurveData[i] = {v, v, v, v};
  }
}

void CurveTexture::makeCurChannelCurveData(int channel) {
  // Tested before the maker runs, so a bad channel leaves its curve alone too.
  if (channel < 0 || channel > 3) {
    VeskLogger::LogError("CurveTexture : no channel " + std::to_string(channel) + " (0 .. 3)");
    return;
  }
  mCurveMaker.MakeCurve();
  WriteChannel(channel);
}

void CurveTexture::makeCurChannelCurveDataPS(int channel) {
  if (channel < 0 || channel > 3) {
    VeskLogger::LogError("CurveTexture : no channel " + std::to_string(channel) + " (0 .. 3)");
    return;
  }
  mCurveMaker.MakeCurvePS();
  WriteChannel(channel);
}

// Indexes a four-pointer array with `channel`, so callers must have checked 0..3.
void CurveTexture::WriteChannel(int channel) {
  for (int i = 0; i < LENGTH; ++i) {
    vesk::Color32& entry = mCurveData[i];
    uint8_t* bytes[] = {&entry.r, &entry.g, &entry.b, &entry.a};
    *bytes[channel] = static_cast<uint8_t>(std::clamp(mCurveMaker.Table[i], 0, 255));
  }
  mChannel = channel;
}

// Reads the maker's Table rather than mCurveData, so the answer is not tied to a channel.
int CurveTexture::getCurveMappingRGB(int r_g_b) const {
  return mCurveMaker.Table[std::clamp(r_g_b, 0, LENGTH - 1)];
}

bool CurveTexture::createTextureFromCurveData() {
  if (mDstCurveTxt) return true;
  mDstCurveTxt = std::make_unique<vesk::Texture2D>(LENGTH, 1, vesk::TextureFormat::RGBA32);
  mDstCurveTxt->name = "CurveTexture";
  mDstCurveTxt->SetFilterMode(vesk::FilterMode::Point);
  mDstCurveTxt->SetWrapMode(vesk::TextureWrapMode::Clamp);
  mDstCurveTxt->SetPixels32(mCurveData);
  mDstCurveTxt->Apply();
  return true;
}

}  // namespace VeskEditEngine::Common::Curve
