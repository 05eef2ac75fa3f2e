#include "id_photo/id_photo_soft_skin.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "id_photo/face_region.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_copy.h"
#include "platform/graphics/shader.h"
#include "platform/log/log.h"

namespace VeskEditEngine::IDPhoto {
namespace {

int Id(std::string_view name) { return vesk::Shader::PropertyToID(name); }

vesk::Vector4 Row(vesk::Vector3 v) { return {v.x, v.y, v.z, 0}; }

}  // namespace

IDPhotoSoftSkin::IDPhotoSoftSkin()
    : SoftSkinMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))),
      mainTexId_(vesk::Material::MainTexId()),
      maskTexId_(Id("_MaskTex")),
      bilateralTexId_(Id("_BilateralTex")),
      skinBilateralTexId_(Id("_SkinBilateralTex")),
      gassBlurTexId_(Id("_GassBlurTex")),
      blurRadiusId_(Id("_BlurRadius")),
      linerOpacityId_(Id("_LinerOpacity")),
      skinWhiteId_(Id("_SkinWhite")),
      shapenId_(Id("_Shapen")),
      colorSkinAdjustId_(Id("_ColorSkinAdjust")),
      skinTemperatureId_(Id("_SkinTemperature")),
      avgSkinId_(Id("_AvgSkin")),
      avgYellowSkinId_(Id("_AvgYellowSkin")),
      skinAdjustRId_(Id("_SkinAdjustR")),
      skinAdjustGId_(Id("_SkinAdjustG")),
      skinAdjustBId_(Id("_SkinAdjustB")) {
  SoftSkinMaterial->name = "SoftSkinMaterial";
}

IDPhotoSoftSkin::~IDPhotoSoftSkin() = default;

void IDPhotoSoftSkin::Reset() {
  MarkChanged();
  for (int id : {linerOpacityId_, shapenId_, skinTemperatureId_, skinWhiteId_, colorSkinAdjustId_}) {
    SoftSkinMaterial->SetFloat(id, 0);
  }
}

void IDPhotoSoftSkin::Prepare(vesk::Texture* inputTex, vesk::Texture* bilateralTexture, vesk::Texture* guassTexture,
                              float blurWidth) {
  MarkChanged();
  Reset();
  vesk::Material& m = *SoftSkinMaterial;
  m.SetTexture(maskTexId_, nullptr);
  m.SetTexture(bilateralTexId_, nullptr);
  m.SetTexture(gassBlurTexId_, nullptr);
  m.SetFloat(avgYellowSkinId_, 0);
  m.SetFloat(blurRadiusId_, 0);
  for (int id : {skinAdjustRId_, skinAdjustGId_, skinAdjustBId_}) m.SetVector(id, vesk::Vector4{1, 0, 0, 0});
  m.SetVector(avgSkinId_, vesk::Vector4{0, 0, 0, 1});

  m.SetTexture(mainTexId_, inputTex);
  m.SetFloat(blurRadiusId_, blurWidth);
  m.SetTexture(bilateralTexId_, bilateralTexture);
  m.SetTexture(gassBlurTexId_, guassTexture);
  UpdateSkinWeights();
}

void IDPhotoSoftSkin::UpdateSkinWeights(vesk::Texture* given) {
  // Without a mask every tap weighs the same, as the opaque bilateral copy says.
  vesk::Texture* bilateral = SoftSkinMaterial->GetTexture(bilateralTexId_);
  if (given != nullptr) skinWeighted_.Release();
  vesk::Texture* weighted =
      given != nullptr ? given : skinWeighted_.Make(bilateral, SoftSkinMaterial->GetTexture(maskTexId_));
  SoftSkinMaterial->SetTexture(skinBilateralTexId_, weighted != nullptr ? weighted : bilateral);
}

void IDPhotoSoftSkin::SetFaceMaskTexture(vesk::Texture* faceMaskTexture, vesk::Texture* skinWeighted) {
  MarkChanged();
  SoftSkinMaterial->SetTexture(maskTexId_, faceMaskTexture);
  UpdateSkinWeights(skinWeighted);
}

void IDPhotoSoftSkin::SetALGOParames(const VeskCommomAlgo::SkinHueAndAvgStruct& avgSkin,
                                     const VeskCommomAlgo::SkinColorAdjustStruct& adjustSkinColor) {
  MarkChanged();
  vesk::Material& m = *SoftSkinMaterial;
  m.SetVector(avgSkinId_, Row(avgSkin.skinAvg));
  m.SetFloat(avgYellowSkinId_, avgSkin.skinYellowAvg);
  m.SetVector(skinAdjustRId_, Row(adjustSkinColor.R_Adjust));
  m.SetVector(skinAdjustGId_, Row(adjustSkinColor.G_Adjust));
  m.SetVector(skinAdjustBId_, Row(adjustSkinColor.B_Adjust));
}

void IDPhotoSoftSkin::SetFaceRegion(const vesk::Rect& uvRegion) {
  MarkChanged();
  faceRegion_ = uvRegion;
}

vesk::Rect IDPhotoSoftSkin::FaceRegion(const vesk::Mesh& faceMesh, int width, int height) {
  return FaceBoundsUV(faceMesh, width, height);
}

void IDPhotoSoftSkin::SetSoftSkinValue(std::string_view name, float value) {
  MarkChanged();
  if (std::isnan(value)) {
    // A NaN strength would turn every skin pixel NaN (black on most GPUs): treat it as off.
    vesk::log::warning("IDPhotoSoftSkin: strength " + std::string(name) + " is not a number; set to 0");
    value = 0;
  }
  SoftSkinMaterial->SetFloat(name, value);
}

void IDPhotoSoftSkin::Repaint(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex,
                              vesk::RenderTexture* OutputTex) {
  SoftSkinMaterial->SetTexture(mainTexId_, InputTex);
  if (!SoftSkinMaterial->shader()) {
    // Without its shader the stage still hands the picture on unchanged.
    vesk::log::error("IDPhotoSoftSkin: shader " + std::string(kShaderName) + " unavailable; copying the picture");
    commandBuffer.Blit(InputTex, OutputTex);
    return;
  }
  // The shader copies every pixel outside the face mask unchanged, so only the face's
  // bounds need its work: plain copies of the picture around them, the material over the
  // face (it finds each pixel's place from the fragment's position, not the quad's uv).
  // The mask is far coarser than the picture (panels at most 200 texels wide) and read
  // bilinearly, so it reaches up to a texel beyond the mesh: widen by two of its texels.
  const int w = OutputTex->width(), h = OutputTex->height();
  const vesk::Texture* mask = SoftSkinMaterial->GetTexture(maskTexId_);
  const int panelWidth = mask != nullptr ? mask->width() / 3 : 0;
  const int margin = 2 + (panelWidth > 0 ? 2 * ((w + panelWidth - 1) / panelWidth) : w);
  const vesk::Rect pixels = PixelsAround(faceRegion_, w, h, margin);
  const bool whole = pixels.width <= 0 || pixels.width * pixels.height > 0.8f * float(w) * float(h);
  if (whole) {
    commandBuffer.Blit(InputTex, OutputTex, SoftSkinMaterial.get());
    return;
  }
  if (vesk::CopiesWithoutShader(InputTex, OutputTex)) {
    // A blit of the whole picture moves bytes without a shader: cheaper than the strips.
    commandBuffer.CopyTexture(InputTex, OutputTex);
  } else {
    for (const vesk::Rect& strip : PixelsOutside(pixels, w, h)) regionCopy_.Record(commandBuffer, InputTex, OutputTex, strip);
  }
  commandBuffer.BlitRegion(InputTex, OutputTex, pixels, SoftSkinMaterial.get());
}

void IDPhotoSoftSkin::Cleanup() {
  SoftSkinMaterial->SetTexture(skinBilateralTexId_, nullptr);
  skinWeighted_.Release();
}

ChainStage::Declaration IDPhotoSoftSkin::Declare() const {
  return {"skin smoothing", {ChainImage::Source}, {ChainImage::Smoothed}};
}

void IDPhotoSoftSkin::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  Repaint(commands, t.Read(ChainImage::Source), t.Write(ChainImage::Smoothed));
}

}  // namespace VeskEditEngine::IDPhoto
