#include "id_photo/photo_enhance.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {
namespace {

// Pass order of the PhotoEnhance shader.
constexpr int kCoefficientsPass = 0, kApplyPass = 1, kDirectPass = 2;
// The first result's stretch, and the second window: a fraction of the operator size.
constexpr vesk::Vector2 kAlignSharpen{0.35f, 0.65f};
constexpr int kFinishWindowMin = 7, kFinishWindowDivisor = 2;
// The wide window is run at the size where it spans about this many pixels.
constexpr int kAlignWindowAtReducedSize = 8;

}  // namespace

std::unique_ptr<vesk::Texture2D> PhotoEnhance::CreateDistanceWeights() {
  auto weights = std::make_unique<vesk::Texture2D>(kDistanceSize, kDistanceSize);
  weights->name = "PhotoEnhanceDistanceWeights";
  weights->SetFilterMode(vesk::FilterMode::Bilinear);
  std::vector<vesk::Color> pixels(kDistanceSize * kDistanceSize);
  for (int i = 0; i < kDistanceSize; ++i) {
    for (int j = 0; j < kDistanceSize; ++j) {
      const float v = (kDistanceWeights[j] * kDistanceWeights[i] - 16) / 33;
      pixels[i * kDistanceSize + j] = {v, v, v, v};
    }
  }
  weights->SetPixels(pixels);
  weights->Apply();
  return weights;
}

std::unique_ptr<vesk::RenderTexture> PhotoEnhance::CreateDistanceTexture(int operatorSize) {
  VeskLogger::Log("图像增强算子大小:" + std::to_string(operatorSize));
  auto target = std::make_unique<vesk::RenderTexture>(operatorSize, operatorSize, 0, vesk::RenderTextureFormat::ARGB32);
  target->name = "PhotoEnhanceDistance";
  if (!target->Create()) return nullptr;  // Create has logged why
  std::unique_ptr<vesk::Texture2D> weights = CreateDistanceWeights();
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  vesk::Graphics::Blit(weights.get(), target.get());
  return target;
}

bool PhotoEnhance::Refine(vesk::Material& material, vesk::Texture& source, vesk::Texture& mask, int operatorSize,
                          vesk::RenderTexture& dest) {
  if (material.passCount() <= kDirectPass) {
    VeskLogger::LogError("PhotoEnhance: the refinement shader is not available");
    return false;
  }
  std::unique_ptr<vesk::RenderTexture> distance = CreateDistanceTexture(operatorSize);
  if (!distance) return false;
  material.SetTexture("_DistanceTex", distance.get());
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());

  // One guided filter of `input` into `output`, whose pixels are the window's unit.
  // `averaged`: the fitted coefficients are averaged over the windows before they are
  // applied (smoother; needs a float target, else the one-pass form is used).
  auto filter = [&](vesk::Texture& input, vesk::RenderTexture& output, int window, vesk::Vector2 sharpen,
                    bool averaged) {
    const int width = output.width(), height = output.height();
    material.SetTexture("_MaskTex", &input);
    material.SetVector("_ImageSize", vesk::Vector4{float(width), float(height), float(operatorSize), 0});
    material.SetFloat("_Window", float(window));
    material.SetVector("_Sharpen", sharpen);
    // Owned rather than pooled: a one-off target this large should not linger in the pool.
    std::unique_ptr<vesk::RenderTexture> coefficients;
    if (averaged) {
      coefficients = std::make_unique<vesk::RenderTexture>(width, height, 0, vesk::RenderTextureFormat::ARGBFloat);
      if (!coefficients->Create() || !coefficients->isFloat()) coefficients.reset();
    }
    if (coefficients) {
      vesk::Graphics::Blit(&source, coefficients.get(), &material, kCoefficientsPass);
      material.SetTexture("_CoefTex", coefficients.get());
      vesk::Graphics::Blit(&source, &output, &material, kApplyPass);
      material.SetTexture("_CoefTex", nullptr);
    } else {
      vesk::Graphics::Blit(&source, &output, &material, kDirectPass);
    }
  };

  // The host's mask may be off by several pixels. A wide window finds the picture's edge;
  // it runs on a reduced grid (the fast form of the filter), since it only has to place
  // the edge, and its stretch around one half keeps that place but drops the halo wide
  // windows leave. A narrow window at full size, on that nearly binary and well placed
  // mask, then gives the outline the picture's own softness; there the one-pass form is
  // as good as the averaged one and needs no float target of the full size.
  const int reduce = std::max(1, operatorSize / kAlignWindowAtReducedSize);
  vesk::RenderTexture aligned(std::max(1, dest.width() / reduce), std::max(1, dest.height() / reduce));
  aligned.name = "PhotoEnhanceAligned";
  const bool drawn = aligned.Create();
  if (drawn) {
    filter(mask, aligned, std::max(1, operatorSize / reduce), kAlignSharpen, true);
    filter(aligned, dest, std::max(kFinishWindowMin, operatorSize / kFinishWindowDivisor), {0, 1}, false);
  }
  // Nothing of this call is referenced after it returns.
  material.SetTexture("_CoefTex", nullptr);
  material.SetTexture("_DistanceTex", nullptr);
  material.SetTexture("_MaskTex", nullptr);
  return drawn;
}

}  // namespace VeskEditEngine::IDPhoto
