/*
 * Draws the background replacement and builds the person mask that steers it. Inside the chain,
 * Record binds the current masks to the background material and adds one blit to the command
 * buffer. Outside it, the two PrepareMaskFrom methods check the host's input, turn it into a
 * texture and pass it to PrepareMask, which draws at once into the caller's targets. Mode and
 * colours live only in the background material, so they last from one recording to the next until
 * a setter or Prepare changes them.
 */
#include "id_photo/id_photo_change_background.h"

#include <string>

#include "algorithms/edit_extension_methold.h"
#include "id_photo/photo_enhance.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {
namespace {

int Id(std::string_view name) { return vesk::Shader::PropertyToID(name); }

// The material is made whether or not its shader was found, so the drawing code tests shader()
// before relying on it.
std::unique_ptr<vesk::Material> MakeMaterial(std::string_view shader, std::string name) {
  auto material = std::make_unique<vesk::Material>(vesk::Shader::Find(shader));
  material->name = std::move(name);
  return material;
}

// Two full-size 8-bit targets per mask; beyond this a host size is taken as a mistake.
constexpr int64_t kMaxMaskPixels = 64'000'000;

// Both callers run this before they load or wrap a texture, so a refused size costs no GPU work.
// With a large enough texture limit, 8000 x 8000 is exactly 64,000,000 pixels and passes, while
// 8001 x 8000 is 64,008,000 and is refused.
bool MaskSizeAcceptable(int32_t width, int32_t height, int32_t enhanceOperatorSize) {
  const int limit = vesk::gl::MaxTextureSize();
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // The cast makes the product 64 bits wide, so two large sides cannot overflow an int on their
  // way to the comparison.
  if (width <= 0 || height <= 0 || width > limit || height > limit || int64_t(width) * height > kMaxMaskPixels) {
    VeskLogger::LogError(" =======>  [错误] 背景Mask尺寸无效，蒙版未更新: " + size);
    return false;
  }
  // Zero passes because it is a valid request: PrepareMask then copies the mask without refining
  // it.
  if (enhanceOperatorSize < 0 || enhanceOperatorSize > IDPhotoChangeBackground::kMaxEnhanceOperatorSize) {
    VeskLogger::LogError(" =======>  [错误] 图像增强算子大小无效，蒙版未更新: " + std::to_string(enhanceOperatorSize));
    return false;
  }
  return true;
}

std::string Describe(const vesk::Texture& texture) {
  return texture.name + " (" + std::to_string(texture.width()) + " x " + std::to_string(texture.height()) + ")";
}

// A target of the size: the present one when it has it already (so references to it,
// such as the recorded command list's, stay valid), otherwise a new one.
vesk::RenderTexture* TargetOfSize(std::unique_ptr<vesk::RenderTexture>& current,
                                  std::unique_ptr<vesk::RenderTexture>& fresh, int width, int height) {
  // The size alone is not enough to keep a target: Create must succeed as well, otherwise a new
  // one is made.
  if (current && current->width() == width && current->height() == height && current->Create()) {
    return current.get();
  }
  // The new target stays in `fresh` and `current` is left alone, so a later failure can discard it
  // without costing the caller its old mask.
  fresh = std::make_unique<vesk::RenderTexture>(width, height, 0, vesk::RenderTextureFormat::ARGB32);
  if (!fresh->Create()) return nullptr;  // Create has logged why
  return fresh.get();
}

}  // namespace

IDPhotoChangeBackground::IDPhotoChangeBackground()
    : BackgroundColorMaterial(MakeMaterial(kShaderName, "BackgroundColorMaterial")),
      PhotoEnhanceMaterial(MakeMaterial(kPhotoEnhanceShader, "PhotoEnhanceMaterial")),
      BGMaskMaterial(MakeMaterial(kBGMaskShader, "BGMaskMaterial")),
      mainTexId_(vesk::Material::MainTexId()),
      portraitTexId_(Id("_PortraitTexture")),
      brushTexId_(Id("_BrushTex")),
      modeId_(Id("_Mode")),
      color1Id_(Id("_Color1")),
      color2Id_(Id("_Color2")),
      hasPortraitId_(Id("_HasPortrait")),
      hasBrushId_(Id("_HasBrush")) {
  // Prepare writes through the material and the property ids, so it can only run once the
  // initialisers above have finished.
  Prepare();
}

IDPhotoChangeBackground::~IDPhotoChangeBackground() = default;

// showBrushMask_ is not reset here, so a choice made with SetShowBrushMask carries over to the
// next picture.
void IDPhotoChangeBackground::Prepare() {
  MarkChanged();
  SetColorWithMode(0, vesk::Color::white(), vesk::Color::white());
  // A mask of an earlier preparation belongs to another picture.
  SetBGMaskTexture(nullptr, nullptr, false);
}

// Record calls this on every recording with the chain's own textures, so masks set directly by
// another caller last only until the chain draws this stage.
void IDPhotoChangeBackground::SetBGMaskTexture(vesk::Texture* PortraitMaskTexture, vesk::Texture* burshMaskTexture,
                                               bool isShowBrushMask) {
  MarkChanged();
  BackgroundColorMaterial->SetTexture(portraitTexId_, PortraitMaskTexture);
  // The flag lets the shader tell a missing mask from a black one. A missing mask leaves the
  // picture alone, whereas a black one would mean that nobody is in it.
  BackgroundColorMaterial->SetFloat(hasPortraitId_, PortraitMaskTexture != nullptr ? 1.0f : 0.0f);
  // An unset texture samples as black: no extra person area.
  vesk::Texture* brush = isShowBrushMask ? burshMaskTexture : nullptr;
  BackgroundColorMaterial->SetTexture(brushTexId_, brush);
  // Without a brush mask the shader need not read one.
  BackgroundColorMaterial->SetFloat(hasBrushId_, brush != nullptr ? 1.0f : 0.0f);
}

// The mode is stored as given, without a range check, and both colours are stored even if the mode
// uses neither.
void IDPhotoChangeBackground::SetColorWithMode(int32_t mode, vesk::Color color1, vesk::Color color2) {
  MarkChanged();
  BackgroundColorMaterial->SetInt(modeId_, mode);
  BackgroundColorMaterial->SetColor(color1Id_, color1);
  BackgroundColorMaterial->SetColor(color2Id_, color2);
}

// Read back from the material, which holds the only copy. IDPhotoFinalComposite asks for it to
// decide whether the brush mask counts in the saved alpha.
int32_t IDPhotoChangeBackground::mode() const { return BackgroundColorMaterial->GetInt(modeId_); }

void IDPhotoChangeBackground::Repaint(vesk::CommandBuffer& commandBuffer, vesk::Texture* InputTex,
                                      vesk::RenderTexture* OutputTex) {
  BackgroundColorMaterial->SetTexture(mainTexId_, InputTex);
  // Without its shader the material would draw nothing; a copy still carries the picture.
  vesk::Material* material = BackgroundColorMaterial->shader() ? BackgroundColorMaterial.get() : nullptr;
  commandBuffer.Blit(InputTex, OutputTex, material);
}

// These are exactly the images that Record reads and writes, so an input added to one must be
// added to the other.
ChainStage::Declaration IDPhotoChangeBackground::Declare() const {
  using enum ChainImage;
  return {"background", {Warped, WarpedMask, BrushMask}, {Background}};
}

void IDPhotoChangeBackground::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  using enum ChainImage;
  // The masks are bound before the blit is recorded. Until a person mask exists the read gives
  // null, and the picture passes through unchanged.
  SetBGMaskTexture(t.Read(WarpedMask), t.Read(BrushMask), showBrushMask_);
  Repaint(commands, t.Read(Warped), t.Write(Background));
}

void IDPhotoChangeBackground::SetShowBrushMask(bool show) {
  // Setting the same value again returns early, so the stage is not marked as changed for nothing.
  if (show == showBrushMask_) return;
  showBrushMask_ = show;
  MarkChanged();
}

// Checks run from cheap to costly: the path, the sizes, then loading the file. The file's own
// dimensions need not match width x height, because the targets take the requested size and the
// plain copy stretches the mask to fit.
bool IDPhotoChangeBackground::PrepareMaskFromPath(const std::string& path, int32_t width, int32_t height,
                                                  int32_t enhanceOperatorSize, vesk::Texture* orgTexture,
                                                  std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                                                  std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture) {
  if (path.empty()) {
    VeskLogger::LogError(" =======>  [错误] 背景Mask错误，停止渲染，path = nil");
    return false;
  }
  if (!MaskSizeAcceptable(width, height, enhanceOperatorSize)) return false;
  std::unique_ptr<vesk::Texture2D> mask =
      EditExtensionMethold::ImagePathToTexture2D(path, vesk::TextureWrapMode::Clamp, vesk::FilterMode::Point);
  if (!mask) {
    VeskLogger::LogError(" =======>  [错误] 背景Mask加载失败，蒙版未更新，path = " + path);
    return false;
  }
  VeskLogger::LogError(" =======>  [安卓蒙版] 安卓加载蒙版成功:" + Describe(*mask));
  return PrepareMask(*mask, width, height, enhanceOperatorSize, orgTexture, maskPhotoInputTexture,
                     maskPhotoOutputTexture);
}

// The wrapper made here lives only for this call. That is enough because PrepareMask draws
// immediately instead of recording commands for later.
bool IDPhotoChangeBackground::PrepareMaskFromTexture(int32_t tid, int32_t width, int32_t height,
                                                     int32_t enhanceOperatorSize, vesk::Texture* orgTexture,
                                                     std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                                                     std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture) {
  // Only 0 is refused. A negative tid is a handle above 2147483647 that the unsigned cast below
  // restores: -1 becomes 4294967295.
  if (tid == 0) {
    VeskLogger::LogError(" =======>  [错误] 背景Mask错误，停止渲染，纹理 = 0");
    return false;
  }
  if (!MaskSizeAcceptable(width, height, enhanceOperatorSize)) return false;
  // The host's texture is wrapped, never deleted, and its sampling is left as the host set it.
  std::unique_ptr<vesk::Texture2D> mask =
      vesk::Texture2D::CreateExternalTexture(static_cast<uint32_t>(tid), width, height, vesk::TextureFormat::RGBA32);
  if (!mask || mask->width() == 0) {
    VeskLogger::LogError(" =======>  [错误] 背景Mask纹理无法使用，蒙版未更新，纹理 = " + std::to_string(tid));
    return false;
  }
  mask->name = "host mask " + std::to_string(tid);
  return PrepareMask(*mask, width, height, enhanceOperatorSize, orgTexture, maskPhotoInputTexture,
                     maskPhotoOutputTexture);
}

// Both targets are secured before anything is drawn, then the mask goes into the input target and
// from there into the output. Each target is reused or replaced on its own, so one may be new
// while the other is kept.
bool IDPhotoChangeBackground::PrepareMask(vesk::Texture& mask, int32_t width, int32_t height,
                                          int32_t enhanceOperatorSize, vesk::Texture* orgTexture,
                                          std::unique_ptr<vesk::RenderTexture>& maskPhotoInputTexture,
                                          std::unique_ptr<vesk::RenderTexture>& maskPhotoOutputTexture) {
  const bool enhance = enhanceOperatorSize != 0;
  std::unique_ptr<vesk::RenderTexture> freshInput, freshOutput;
  vesk::RenderTexture* input = TargetOfSize(maskPhotoInputTexture, freshInput, width, height);
  vesk::RenderTexture* output = input ? TargetOfSize(maskPhotoOutputTexture, freshOutput, width, height) : nullptr;
  if (output == nullptr) return false;

  // The blits below change the active render target; the scope puts the previous one back on every
  // return path.
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  bool drawn = false;
  if (enhance) {
    if (orgTexture != nullptr) {
      PhotoEnhanceMaterial->SetMainTexture(orgTexture);
      drawn = PhotoEnhance::Refine(*PhotoEnhanceMaterial, *orgTexture, mask, enhanceOperatorSize, *input);
      // Cleared so that the material does not go on naming a picture it does not own.
      PhotoEnhanceMaterial->SetMainTexture(nullptr);
    }
    // An unrefined mask still replaces the background; better than none.
    if (!drawn) VeskLogger::LogError(" =======>  [安卓蒙版] 蒙版增强不可用，改用原始蒙版");
  }
  if (!drawn) {
    if (!enhance) VeskLogger::LogError(" =======>  [安卓蒙版] 直接使用原始蒙版");
    if (BGMaskMaterial->shader()) {
      vesk::Graphics::Blit(&mask, input, BGMaskMaterial.get());
      // The mask belongs to the caller and is destroyed soon after this returns, so the material
      // must let go of it.
      BGMaskMaterial->SetMainTexture(nullptr);
      drawn = true;
    } else {
      VeskLogger::LogError("BGMaskMaterial: the mask copy shader is not available");
    }
  }
  if (!drawn) return false;
  vesk::Graphics::Blit(input, output);

  // The swap waits until all drawing is done. An empty `fresh` pointer means the present target
  // was reused, and moving it unconditionally would destroy the target just drawn.
  if (freshInput) maskPhotoInputTexture = std::move(freshInput);
  if (freshOutput) maskPhotoOutputTexture = std::move(freshOutput);
  return true;
}

}  // namespace VeskEditEngine::IDPhoto
