#include "id_photo/id_photo_main.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/vesk_logger.h"
#include "id_photo/algo_skin.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "reshaping/id_photo_deformation.h"
#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/runtime/task_scheduler.h"

namespace VeskEditEngine::IDPhoto {

namespace {

std::unique_ptr<vesk::Material> MaterialOf(std::string_view shader, const char* name) {
  auto material = std::make_unique<vesk::Material>(vesk::Shader::Find(shader));
  material->name = name;
  return material;
}

std::unique_ptr<vesk::Texture2D> SolidTexture(vesk::Color32 color, const char* name) {
  auto texture = std::make_unique<vesk::Texture2D>(4, 4);
  std::vector<vesk::Color32> pixels(16, color);
  texture->SetPixels32(pixels);
  texture->Apply();
  texture->name = name;
  return texture;
}

// A full-size target filled with a copy of `source`; null (logged) when it cannot be made.
std::unique_ptr<vesk::RenderTexture> CopyTarget(vesk::RenderTexture& source, const char* name) {
  auto target = std::make_unique<vesk::RenderTexture>(source.width(), source.height());
  target->name = name;
  if (!target->Create()) {
    VeskLogger::LogError(std::string("IDPhotoMain.Prepare: cannot create ") + name);
    return nullptr;
  }
  vesk::Graphics::Blit(&source, target.get());
  return target;
}

std::unique_ptr<vesk::RenderTexture> SmallTarget(int width, int height, const char* name) {
  auto target = std::make_unique<vesk::RenderTexture>(width, height);
  target->name = name;
  target->Create();
  return target;
}

// Height of a kBlurCopyWidth-wide copy of a width x height picture (integer division),
// at least 1 and at most what the GPU can hold; in 64 bits, as host sizes may be absurd.
int BlurCopyHeight(int width, int height) {
  const int64_t h = int64_t(height) * IDPhotoMain::kBlurCopyWidth / width;
  return int(std::clamp<int64_t>(h, 1, vesk::gl::MaxTextureSize()));
}

// Releases and destroys a target we own, if there is one.
void Drop(std::unique_ptr<vesk::RenderTexture>& target) {
  if (target) target->Release();
  target.reset();
}

}  // namespace

IDPhotoMain::IDPhotoMain()
    : finalMaterial(MaterialOf(kFinalShader, "finalMaterial")),
      finalAlphaTextureMaterial(MaterialOf(kFinalAlphaShader, "finalAlphaTextureMaterial")),
      GuassBlurMaterial(MaterialOf(kGuassBlurShader, "GuassBlurMaterial")),
      BilateralMaterial(MaterialOf(kBilateralShader, "BilateralMaterial")),
      blackTexture_(SolidTexture({0, 0, 0, 0}, "IP_Black")),
      whiteTexture_(SolidTexture({255, 255, 255, 255}, "IP_White")) {}

IDPhotoMain::~IDPhotoMain() {
  // Pending tasks check this token and end without touching the component.
  lifetime_.reset();
  if (commandBuffer) commandBuffer->Clear();
}

// ---------------------------------------------------------------------------------------
// Preparation

void IDPhotoMain::Prepare(vesk::RenderTexture* source, vesk::Camera* camera, vesk::Vector2Int imagePreviewSize,
                          vesk::Vector2Int /*screenPreviewSize*/, std::span<const VeskFaceFeature> facedata,
                          std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) {
  if (prepared_) Cleanup(true);  // a second preparation starts from nothing
  prepared_ = true;

  const bool hasFace = !facedata.empty() && !faceMeshs.empty() && faceMeshs[0] != nullptr;
  const bool usable = source != nullptr && source->width() > 0 && source->height() > 0 && camera != nullptr;
  if (!hasFace || !usable) {
    if (!hasFace) VeskLogger::Log("IDPhotoMain.Prepare: no face in this picture, showing it unchanged");
    else VeskLogger::LogError("IDPhotoMain.Prepare: no picture or camera, showing the picture unchanged");
    finalMaterial->SetMainTexture(source);
    if (completed) completed(finalMaterial.get());
    return;
  }

  initRendererCount = 0;
  orgTextureSize = {float(source->width()), float(source->height())};
  if (Preprocessing) Preprocessing->Prepare(source);
  orgTexture = source;
  mainCamera = camera;
  faceData = facedata[0];
  faceMesh = faceMeshs[0];

  if (!InitTargetsAndBlurCopies(*source, *camera)) {
    ReleaseTargets();
    if (commandBuffer) camera->RemoveCommandBuffer(vesk::CameraEvent::AfterEverything, commandBuffer.get());
    commandBuffer.reset();
    finalMaterial->SetMainTexture(source);
    if (completed) completed(finalMaterial.get());
    return;
  }

  const float shortSide = float(std::min(source->width(), source->height()));
  const float s = std::max(0.0f, shortSide / 960.0f);
  const float blurWidth = 1 + (s - 1) * 0.6f;
  if (SoftSkin) SoftSkin->Prepare(source, bilateralTexture.get(), guassBlurTexture.get(), blurWidth);

  halfFarClipPlane = camera->farClipPlane * 0.5f;
  if (FaceOptimize) {
    FaceOptimize->Prepare(guassBlurTexture.get(), bilateralTexture.get(), faceMeshs[0], faceData, halfFarClipPlane);
  }
  // Makeup would be prepared here; its step is a plain copy for now.
  if (Deformation) {
    const auto mask = [this](const char* path) { return textureAutoLoader->LoadResource(path).get(); };
    Deformation->Prepare(orgTextureSize, faceData, faceMeshs[0], mask("Common/Textures/Mask/deforamtionMask_1"),
                         mask("Common/Textures/Mask/deforamtionMask_2"), mask("Common/Textures/Mask/deforamtionMask_3"));
  }
  if (ChangeBackground) ChangeBackground->Prepare();
  if (Sticker) Sticker->Prepare(orgTextureSize, halfFarClipPlane);

  RunSkinAnalysis();
  InitBrushMask(imagePreviewSize);

  finalMaterial->SetMainTexture(OutputTexture.get());
  if (completed) completed(finalMaterial.get());
  isShowBrushMask = true;
}

bool IDPhotoMain::InitTargetsAndBlurCopies(vesk::RenderTexture& source, vesk::Camera& camera) {
  commandBuffer = std::make_unique<vesk::CommandBuffer>("IDPhoto");
  camera.AddCommandBuffer(vesk::CameraEvent::AfterEverything, commandBuffer.get());

  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  InputTexture = CopyTarget(source, "IP_InputTexture");
  OutputTexture = CopyTarget(source, "IP_OutputTexture");
  TempTexture = CopyTarget(source, "IP_TempTexture");
  if (!InputTexture || !OutputTexture || !TempTexture) {
    vesk::RenderTexture::SetActive(previous);
    return false;
  }

  const int w = kBlurCopyWidth;
  const int h = BlurCopyHeight(source.width(), source.height());
  if (!guassBlurTexture || guassBlurTexture->width() != w || guassBlurTexture->height() != h) {
    Drop(guassBlurTexture);
    Drop(bilateralTexture);
    guassBlurTexture = SmallTarget(w, h, "IP_guassBlurTexture");
    bilateralTexture = SmallTarget(w, h, "IP_bilateralTexture");
  }

  BilateralMaterial->SetFloat("_BlurRadius", float(bilateralTexture->width()) * 0.00375f);
  BilateralMaterial->SetVector(
      "_TextrueSize",
      vesk::Vector4{1.0f / float(bilateralTexture->width()), 1.0f / float(bilateralTexture->height()), 1, 1});

  // The blurred copy is a blur of the bilateral copy; both are made once here.
  vesk::RenderTexture* t = vesk::RenderTexture::GetTemporary(w, h);
  vesk::Graphics::Blit(&source, bilateralTexture.get(), BilateralMaterial.get(), 0);
  vesk::Graphics::Blit(bilateralTexture.get(), guassBlurTexture.get(), GuassBlurMaterial.get(), 1);
  if (t != nullptr) {
    vesk::Graphics::Blit(guassBlurTexture.get(), t, GuassBlurMaterial.get(), 2);
    vesk::Graphics::Blit(t, guassBlurTexture.get(), GuassBlurMaterial.get(), 0);
    vesk::RenderTexture::ReleaseTemporary(t);
  }
  // The materials must not keep naming targets they do not own.
  BilateralMaterial->SetMainTexture(nullptr);
  GuassBlurMaterial->SetMainTexture(nullptr);
  vesk::RenderTexture::SetActive(previous);

  textureAutoLoader = std::make_unique<Common::TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>>>();
  return true;
}

void IDPhotoMain::RunSkinAnalysis() {
  const auto& org = faceData.OrgPoints;
  const auto& ext = faceData.ExtentionFaceMaskPoints1;
  vesk::Rect rect{0, 0, 1, 1};
  if (org.size() > 31 && !ext.empty()) {
    const vesk::Vector2 points[] = {org[0], org[31], org[15], ext[0]};
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const vesk::Vector2& p : points) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
    const float W = orgTextureSize.x, H = orgTextureSize.y;
    const auto clamp = [](float v, float lo, float hi) { return std::max(lo, std::min(hi, v)); };
    rect.x = clamp((minX + W / 2) / W, 0, 1);
    rect.y = clamp((minY + H / 2) / H, 0, 1);
    rect.width = clamp((maxX - minX) / W, 0, 1 - rect.x);
    rect.height = clamp((maxY - minY) / H, 0, 1 - rect.y);
  } else {
    VeskLogger::LogWarning("IDPhotoMain: the face record lacks its landmarks; skin measured on the whole picture");
  }

  m_ALGO_Skin = std::make_unique<VeskCommomAlgo::ALGO_Skin>(orgTexture.get(), rect);
  const VeskCommomAlgo::SkinHueAndAvgStruct average = m_ALGO_Skin->CalAvgSoftSkin();
  const VeskCommomAlgo::SkinColorAdjustStruct adjustment = m_ALGO_Skin->CalSkinColorAdjust();
  m_ALGO_Skin->CalAvgImageLight();
  if (SoftSkin) SoftSkin->SetALGOParames(average, adjustment);
  if (FaceOptimize) FaceOptimize->SetALGOParames(average);
}

void IDPhotoMain::InitBrushMask(vesk::Vector2Int imagePreviewSize) {
  vesk::Vector2Int canvas = imagePreviewSize;
  if (canvas.x <= 0 || canvas.y <= 0) canvas = {int(orgTextureSize.x), int(orgTextureSize.y)};
  const int h = BlurCopyHeight(canvas.x, canvas.y);
  brushEffectTexture = SmallTarget(kBlurCopyWidth, h, "IP_brushEffectTexture");
  initBrushTexture = SmallTarget(kBlurCopyWidth, h, "IP_initBrushTexture");
  // Nothing painted: black everywhere.
  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  vesk::Graphics::Blit(blackTexture_.get(), brushEffectTexture.get());
  vesk::Graphics::Blit(blackTexture_.get(), initBrushTexture.get());
  vesk::RenderTexture::SetActive(previous);
  currentBrushMode = BasicBrush::BasicBrushMode::None;
}

// ---------------------------------------------------------------------------------------
// Recording and frames

void IDPhotoMain::ClearCommands() {
  commandBuffer->Clear();
  phase1Recorded_ = false;
}

void IDPhotoMain::RefreshRecording() {
  if (!phase1Recorded_) return;  // phase 2 alone names neither the source nor the masks
  ClearCommands();
  RecordPhase1();
  RecordPhase2();
}

void IDPhotoMain::RecordPhase1() {
  if (!hasPipeline()) return;
  phase1Recorded_ = true;
  vesk::CommandBuffer& cb = *commandBuffer;
  vesk::RenderTexture* source = orgTexture.get();
  if (SoftSkin) SoftSkin->Repaint(cb, source, TempTexture.get());
  else cb.Blit(source, TempTexture.get());
  cb.Blit(TempTexture.get(), InputTexture.get());
  // Makeup: draws onto InputTexture, then InputTexture is copied to OutputTexture.
  cb.Blit(InputTexture.get(), OutputTexture.get());
  if (FaceOptimize) FaceOptimize->Repaint(cb, InputTexture.get(), OutputTexture.get());
  // Reshaping: OutputTexture warped into InputTexture, and the person mask with it.
  if (Deformation) {
    Deformation->Repaint(cb, OutputTexture.get(), InputTexture.get(), maskPhotoInputTexture.get(),
                         maskPhotoOutputTexture.get());
  } else {
    cb.Blit(OutputTexture.get(), InputTexture.get());
    if (maskPhotoInputTexture && maskPhotoOutputTexture) {
      cb.Blit(maskPhotoInputTexture.get(), maskPhotoOutputTexture.get());
    }
  }
}

void IDPhotoMain::RecordPhase2() {
  if (!hasPipeline()) return;
  vesk::CommandBuffer& cb = *commandBuffer;
  if (ChangeBackground) {
    ChangeBackground->SetBGMaskTexture(maskPhotoOutputTexture.get(), brushEffectTexture.get(), isShowBrushMask);
    ChangeBackground->Repaint(cb, InputTexture.get(), OutputTexture.get());
  } else {
    cb.Blit(InputTexture.get(), OutputTexture.get());
  }
  cb.Blit(OutputTexture.get(), TempTexture.get());
  if (Sticker) {
    Sticker->Repaint(cb, TempTexture.get(), OutputTexture.get());
  } else {
    cb.Blit(TempTexture.get(), OutputTexture.get());
    cb.Blit(blackTexture_.get(), TempTexture.get());
  }
}

void IDPhotoMain::Update() {
  if (!hasPipeline()) return;
  if (isRepaintPhase1) {
    ClearCommands();
    isRepaintPhase1 = false;
    isRepaintPhase2 = false;
    RecordPhase1();
    RecordPhase2();
    if (initRendererCount == 1) {
      initRendererCount = 2;
      VeskLogger::Log("第一次初始化渲染完成回调!!!");
      StartOwnedTask("IDPhotoMain.FirstRenderReport", FirstRenderReport());
    }
    VeskLogger::Log("整体流程渲染完成！");
  } else if (isRepaintPhase2) {
    ClearCommands();
    isRepaintPhase2 = false;
    RecordPhase2();
    VeskLogger::Log("背景，涂抹，贴纸渲染完成！");
  }
}

vesk::Task IDPhotoMain::FirstRenderReport() {
  const std::weak_ptr<char> alive = lifetime_;
  co_await vesk::WaitForEndOfFrame{};
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  // Re-setting the main texture makes the canvas pick up the freshly drawn target.
  finalMaterial->SetMainTexture(nullptr);
  finalMaterial->SetMainTexture(OutputTexture.get());
  CallEditNativeAPI::ReportInitRendererComplete();
}

void IDPhotoMain::StartOwnedTask(std::string name, vesk::Task task) {
  vesk::StartTask(std::move(name), std::move(task));
}

bool IDPhotoMain::RequirePipeline(std::string_view operation) const {
  if (hasPipeline()) return true;
  VeskLogger::LogWarning(std::string("IDPhotoMain.") + std::string(operation) +
                         (prepared_ ? ": no face was found in this picture; nothing changes"
                                    : ": the component is not prepared; nothing changes"));
  return false;
}

// ---------------------------------------------------------------------------------------
// IEditComponentControl

bool IDPhotoMain::OnTouchPositionChanged(vesk::Vector2, int32_t) { return false; }

void IDPhotoMain::OnTouchPhaseChanged(int32_t) {}

bool IDPhotoMain::OnViewPortChanged(vesk::Vector2, vesk::Vector2, float, float, float, bool) { return false; }

bool IDPhotoMain::OnRequestFinalRenderedTexture(vesk::Texture* /*srcTexture*/, vesk::RenderTexture* destTexture) {
  if (!hasPipeline() || !OutputTexture || destTexture == nullptr) return false;
  vesk::RenderTexture* previous = vesk::RenderTexture::active();
  vesk::RenderTexture* org = orgTexture.get();
  if (!sourceCopy_ && org != nullptr) {
    // The working image is about to become our result; keep the chain's input as it was.
    sourceCopy_ = CopyTarget(*org, "IP_SourceTexture");
    if (sourceCopy_) {
      orgTexture = sourceCopy_.get();
      RefreshRecording();
    } else {
      VeskLogger::LogError("IDPhotoMain: no room to keep the source; later edits apply to the edited picture");
    }
  }
  vesk::Graphics::Blit(OutputTexture.get(), destTexture);
  vesk::RenderTexture::SetActive(previous);
  return true;
}

void IDPhotoMain::ReleaseTargets() {
  Drop(guassBlurTexture);
  Drop(maskPhotoInputTexture);
  Drop(maskPhotoOutputTexture);
  Drop(bilateralTexture);
  Drop(InputTexture);
  Drop(OutputTexture);
  Drop(TempTexture);
  Drop(brushEffectTexture);
  Drop(initBrushTexture);
  Drop(sourceCopy_);
}

void IDPhotoMain::Cleanup(bool /*fullyCleanup*/) {
  // Reports and saves still waiting for a frame belong to the preparation that ends here.
  lifetime_ = std::make_shared<char>(0);
  initRendererCount = 0;
  if (textureAutoLoader) textureAutoLoader->Cleanup(true);
  textureAutoLoader.reset();
  if (commandBuffer) ClearCommands();
  commandBuffer.reset();
  ReleaseTargets();
  if (m_ALGO_Skin) m_ALGO_Skin->Dispose();
  m_ALGO_Skin.reset();
  currentBrushMode = BasicBrush::BasicBrushMode::None;
  if (SoftSkin) SoftSkin->Cleanup();
  if (FaceOptimize) FaceOptimize->Cleanup();
  if (Deformation) Deformation->Cleanup();
  if (Sticker) Sticker->Cleanup();

  isRepaintPhase1 = isRepaintPhase2 = false;
  repaintModeLocker = 0;
  missingLogged_ = 0;
  orgTexture = {};
  mainCamera = {};
  faceMesh = {};
  finalMaterial->SetMainTexture(nullptr);
  prepared_ = false;
}

}  // namespace VeskEditEngine::IDPhoto
