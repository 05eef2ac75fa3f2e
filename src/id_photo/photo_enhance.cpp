#include "id_photo/photo_enhance.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host_bridge/vesk_logger.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"

namespace VeskEditEngine::IDPhoto {
namespace {

// Pass order of the PhotoEnhance shader.
constexpr int kCoefficientsPass = 0, kApplyPass = 1, kDirectPass = 2;
// The first result's stretch, and the second window: a fraction of the operator size.
constexpr vesk::Vector2 kAlignSharpen{0.35f, 0.65f};
constexpr int kFinishWindowMin = 7, kFinishWindowDivisor = 2;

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
  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  vesk::Graphics::Blit(weights.get(), target.get());
  vesk::RenderTexture::SetActive(previous);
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
  const int width = dest.width(), height = dest.height();
  material.SetVector("_ImageSize", vesk::Vector4{float(width), float(height), float(operatorSize), 0});
  material.SetTexture("_DistanceTex", distance.get());

  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  // Coefficients need range and precision beyond 8 bits; where the device cannot render
  // floats they are applied in the pass that fits them.
  vesk::RenderTexture* coefficients =
      vesk::RenderTexture::GetTemporary(width, height, vesk::RenderTextureFormat::ARGBFloat);
  const bool twoPass = coefficients != nullptr && coefficients->isFloat();
  vesk::RenderTexture* aligned = vesk::RenderTexture::GetTemporary(width, height);

  // One guided filter of `input` into `output` with a window of `window` mask pixels.
  auto filter = [&](vesk::Texture& input, vesk::RenderTexture& output, int window, vesk::Vector2 sharpen) {
    material.SetTexture("_MaskTex", &input);
    material.SetFloat("_Window", float(window));
    material.SetVector("_Sharpen", sharpen);
    if (twoPass) {
      vesk::Graphics::Blit(&source, coefficients, &material, kCoefficientsPass);
      material.SetTexture("_CoefTex", coefficients);
      vesk::Graphics::Blit(&source, &output, &material, kApplyPass);
    } else {
      vesk::Graphics::Blit(&source, &output, &material, kDirectPass);
    }
  };
  // The host's mask may be off by several pixels: the wide window finds the picture's
  // edge, the stretch around one half keeps its position but drops the halo a wide window
  // leaves, and the narrow window gives the outline the picture's own softness.
  filter(mask, *aligned, operatorSize, kAlignSharpen);
  filter(*aligned, dest, std::max(kFinishWindowMin, operatorSize / kFinishWindowDivisor), {0, 1});

  vesk::RenderTexture::ReleaseTemporary(aligned);
  if (coefficients != nullptr) vesk::RenderTexture::ReleaseTemporary(coefficients);
  vesk::RenderTexture::SetActive(previous);
  // Nothing of this call is referenced after it returns.
  material.SetTexture("_CoefTex", nullptr);
  material.SetTexture("_DistanceTex", nullptr);
  material.SetTexture("_MaskTex", nullptr);
  return true;
}

}  // namespace VeskEditEngine::IDPhoto
