/*
 * Runs a freehand painting session on one picture, from touch input to undo steps and the composed
 * output. Prepare builds the layers and must come first; SetBrush then picks an item, and until it
 * has done so DrawPoint ignores touches. A touch goes through OnTouchPositionChanged to DrawPoint,
 * which counts stamps, and a finished stroke with stamps is composed and handed to the step
 * manager. Changing mode or brush first bakes what has been painted at the end of the frame, then
 * sets the layers up again. Deferred tasks share lifetime_, which ReleaseOwned replaces to cancel
 * them.
 */
#include "brush/control/kal_brush_control.h"

#include <cmath>
#include <utility>

#include "brush/brush_resource_manager.h"
#include "brush/brush_step_texture_manager.h"
#include "brush/control/not_implemented_error.h"
#include "brush/kal_brush.h"
#include "brush/kal_line_brush.h"
#include "brush/kal_ormo_brush.h"
#include "brush/kal_texture_brush.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_call_error.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Brush {
namespace {

using BasicBrush::BasicBrushMode;
// Touch phases with a branch of their own; other values count as a move within the running stroke.
constexpr int kBegan = 0, kEnded = 3, kCancelled = 4;

}  // namespace

KalBrushControl::KalBrushControl()
    : p_original_layer_id(vesk::Shader::PropertyToID("_MainTex")),
      p_currentEffect_layer_id(vesk::Shader::PropertyToID("_CurrentEffectTexture")),
      p_mask_layer_id(vesk::Shader::PropertyToID("_MaskTexture")),
      p_effect_intensity_id(vesk::Shader::PropertyToID("_EffectIntensity")) {
  // Built once here rather than in Prepare, because ReleaseOwned keeps this material and only
  // detaches its textures, so each later Prepare can fill it again.
  MosaicBlendMat = std::make_unique<vesk::Material>(vesk::Shader::Find(kBlendShader));
  MosaicBlendMat->name = "MosaicBlendMat";
}

// The brushes are sibling components that may already be gone: only what this object
// owns is released here.
KalBrushControl::~KalBrushControl() { ReleaseOwned(); }

// ---------------------------------------------------------------------------------------
// Preparation and clean-up

void KalBrushControl::Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera,
                              vesk::Vector2Int previewSize, vesk::Vector2Int, std::span<const VeskFaceFeature>,
                              std::span<vesk::Mesh* const>, PreparedCallback completed) {
  // The arguments are checked before anything is released, so a refused call leaves an earlier
  // preparation as it was.
  if (orgTexture == nullptr || orgTexture->width() <= 0 || orgTexture->height() <= 0 || previewSize.x <= 0 ||
      previewSize.y <= 0) {
    throw std::invalid_argument("KalBrushControl.Prepare: no working image or an empty canvas (" +
                                std::to_string(previewSize.x) + " x " + std::to_string(previewSize.y) + ")");
  }
  // Drops the layers, item and steps of an earlier preparation and cancels its pending frame-end
  // tasks, so Prepare may be called again without a Cleanup.
  ReleaseOwned();
  imagePreviewSize = previewSize;
  camera_ = mainCamera;
  brushStepTextureManager = std::make_unique<BrushStepTextureManager>(orgTexture, kCacheModuleName, kMaxStepCount);
  OrgTexture = orgTexture;
  hardStampTexture_ = Common::TavoResource<std::shared_ptr<vesk::Texture2D>>::Load(
      std::string(KAL_BRUSH_TEXTURE_PATH) + "brush_tex_hard");

  maskRenderTexture = std::make_unique<vesk::RenderTexture>(previewSize.x, previewSize.y);
  maskRenderTexture->name = "maskRenderTexture";
  currentEffectRenderTexture =
      std::make_unique<vesk::RenderTexture>(orgTexture->width(), orgTexture->height(), 0, usedTextureFormat);
  currentEffectRenderTexture->name = "currentEffectRenderTexture";
  // If either layer cannot be created, everything built so far is released before the throw, so
  // the object is back in its unprepared state and touches are ignored.
  if (!maskRenderTexture->Create() || !currentEffectRenderTexture->Create()) {
    ReleaseOwned();
    throw std::runtime_error("KalBrushControl.Prepare: the brush layers cannot be created");
  }
  maskRenderTexture->DiscardContents();

  for (const char* keyword : {"BLEND_MOSAIC_GRID", "BLEND_SOURCE_TEXTURE_MASK", "BLEND_ERASING_MASK",
                              "BLEND_GROWINGINK"}) {
    MosaicBlendMat->DisableKeyword(keyword);
  }
  MosaicBlendMat->SetFloat(p_effect_intensity_id, 1);
  MosaicBlendMat->SetTexture(p_original_layer_id, orgTexture);
  MosaicBlendMat->SetTexture(p_mask_layer_id, maskRenderTexture.get());
  MosaicBlendMat->SetTexture(p_currentEffect_layer_id, currentEffectRenderTexture.get());

  {
    vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
    // The effect image starts as a copy of the source, so brushes that paint straight into it have
    // the picture underneath from the first stamp.
    vesk::Graphics::Blit(orgTexture, currentEffectRenderTexture.get());
  }
  PrepareCurrentBrushLayersWithBrushMode(nullptr, BasicBrushMode::Brush);
  SetCurrentBrushMode(BasicBrushMode::Brush, false);
  if (completed) completed(MosaicBlendMat.get());
}

// A cleanup that is not full changes nothing. In a full one the brushes are reset first, because
// they hold raw pointers to the layers and materials that ReleaseOwned destroys.
void KalBrushControl::Cleanup(bool fullyCleanup) {
  if (!fullyCleanup) return;
  ResetBrushes();
  ReleaseOwned();
}

// Also runs from the destructor and at the start of Prepare, so it leaves the sibling brushes
// alone and tests each owned object for null before using it.
void KalBrushControl::ReleaseOwned() {
  // Replacing the token destroys the old one, so each weak reference held by a waiting task
  // expires. Those tasks then end before they touch the layers released below.
  lifetime_ = std::make_shared<char>(0);
  isGestureValid = false;
  currentFrameDrawPointCount = 0;
  imagePreviewSize = {};
  if (_currentMosaicSourceItem) _currentMosaicSourceItem->Cleanup();
  _currentMosaicSourceItem.reset();
  if (brushStepTextureManager) brushStepTextureManager->Cleanup();
  brushStepTextureManager.reset();
  OrgTexture = nullptr;
  camera_ = nullptr;
  currentBrushMode_ = BasicBrushMode::None;
  brushMaterials_.clear();
  hardStampTexture_.reset();
  // The blend material outlives the layers, so its texture slots are emptied before the render
  // textures are destroyed; otherwise it would go on referring to them.
  if (MosaicBlendMat) {
    MosaicBlendMat->SetTexture(p_original_layer_id, nullptr);
    MosaicBlendMat->SetTexture(p_mask_layer_id, nullptr);
    MosaicBlendMat->SetTexture(p_currentEffect_layer_id, nullptr);
  }
  if (currentEffectRenderTexture) currentEffectRenderTexture->Release();
  if (maskRenderTexture) maskRenderTexture->Release();
  if (spriteBackBuffer_) spriteBackBuffer_->Release();
  currentEffectRenderTexture.reset();
  maskRenderTexture.reset();
  spriteBackBuffer_.reset();
}

void KalBrushControl::ResetBrushes() {
  for (KalBrush* brush : {static_cast<KalBrush*>(textureBrush), colorBrush, static_cast<KalBrush*>(lineBrush),
                          static_cast<KalBrush*>(ormoBrush), erasingBrush}) {
    if (brush == nullptr) continue;
    brush->PainterTargetTexture = nullptr;
    brush->PainterMaterial = nullptr;
    brush->Cleanup();
    brush->SetEnabled(false);
  }
}

// Creates a material on first request and returns the same one afterwards, so a colour or
// intensity set through one call is seen by the brush that paints with it. The cache owns the
// result, and the pointer is valid until ReleaseOwned clears the map. A shader that is not found
// gives null and is not cached, so callers must test the result.
vesk::Material* KalBrushControl::BrushMaterial(const std::string& shaderName) {
  auto it = brushMaterials_.find(shaderName);
  if (it != brushMaterials_.end()) return it->second.get();
  std::shared_ptr<vesk::Shader> shader = vesk::Shader::Find(std::string(KAL_BRUSH_SHADER_PATH) + shaderName);
  if (!shader) return nullptr;
  auto material = std::make_unique<vesk::Material>(std::move(shader));
  material->name = shaderName;
  return brushMaterials_.emplace(shaderName, std::move(material)).first->second.get();
}

// ---------------------------------------------------------------------------------------
// Composition

void KalBrushControl::Compose(vesk::RenderTexture* target) { Compose(OrgTexture, target); }

bool KalBrushControl::Compose(vesk::Texture* source, vesk::RenderTexture* target) {
  if (source == nullptr || target == nullptr || !MosaicBlendMat) return false;
  // Works on a copy because the original is also shown on the canvas; changing its scale, offset
  // or background here would disturb the display.
  vesk::Material copy(*MosaicBlendMat);
  // The canvas places the picture on screen through the main texture's scale and offset;
  // a composition fills its whole target.
  copy.SetMainTextureScale({1, 1});
  copy.SetMainTextureOffset({0, 0});
  copy.SetColor("_BackgroundColor", vesk::Color::clear());
  // Restores the active render target on leaving the function, so callers in the middle of other
  // drawing keep theirs.
  vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
  vesk::Graphics::Blit(source, target, &copy);
  return true;
}

bool KalBrushControl::OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) {
  return Compose(srcTexture, destTexture);
}

void KalBrushControl::RequestFinalEffectTextureToTargetRenderTexture(vesk::RenderTexture* targetTexture) {
  Compose(targetTexture);
}

// Flattens source, effect image and mask into the effect image, then clears the mask and switches
// the blend keywords off. The picture looks the same afterwards, but old strokes no longer depend
// on blend settings, which are then free to change. The brushes are left disabled, so `completed`
// has to set the layers up again if painting is to go on.
void KalBrushControl::MergeEffectToCurrentEffectRenderTexture(std::function<void()> completed) {
  VeskLogger::Log("所有效果图层合并开始");
  // The lambda takes its state as parameters, not captures: a coroutine keeps its parameters in
  // its own frame, while the closure object is gone by the time the task resumes.
  vesk::StartTask("KalBrushControl.Merge", [](KalBrushControl* self, std::weak_ptr<char> alive,
                                               std::function<void()> completed) -> vesk::Task {
    co_await vesk::WaitForEndOfFrame{};
    // The token is tested first, since `self` may already be destroyed when it has expired; the
    // short-circuit keeps the layer from being read through a dangling pointer.
    if (alive.expired() || !self->currentEffectRenderTexture) co_return;
    {
      // Through a temporary: the composition reads the effect image it replaces.
      vesk::TemporaryRenderTexture baked(self->currentEffectRenderTexture->width(),
                                         self->currentEffectRenderTexture->height(), self->usedTextureFormat);
      self->Compose(baked.get());
      vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
      vesk::Graphics::Blit(baked.get(), self->currentEffectRenderTexture.get());
    }
    VeskLogger::Log("所有效果图层合并完成");
    // Mode None empties the mask whose content has just been baked; left in place, those strokes
    // would be applied a second time.
    self->PrepareCurrentBrushLayersWithBrushMode(nullptr, BasicBrushMode::None);
    if (completed) completed();
  }(this, lifetime_, std::move(completed)));
}

// ---------------------------------------------------------------------------------------
// Brush messages

void KalBrushControl::SetCurrentBrushMode(BasicBrushMode type, bool) {
  if (type == currentBrushMode_) return;
  // The mode changes at once but the layers follow at the end of the frame. The callback reads the
  // member when it runs, so after two changes in one frame both callbacks set up the last mode.
  currentBrushMode_ = type;
  if (!_currentMosaicSourceItem) return;
  MergeEffectToCurrentEffectRenderTexture([this] {
    PrepareCurrentBrushLayersWithBrushMode(_currentMosaicSourceItem.get(), currentBrushMode_);
  });
}

void KalBrushControl::SetBrushSize(BasicBrushMode brushMode, float size) {
  if (brushMode == BasicBrushMode::None) return;
  if (!std::isfinite(size) || size <= 0 || size > kLargestBrushSize) {
    VeskLogger::LogError("KalBrushControl: brush size " + std::to_string(size) +
                         " refused (0 < size <= 4 picture widths); the size stays");
    return;
  }
  // Plain stamp brushes get a diameter 1.22 times the requested one, while texture and painterly
  // brushes take it unchanged: a size of 0.1 becomes 0.122 for colour, line and eraser. The upper
  // limit is tested before this factor.
  const float a = size * 1.22f;
  if (brushMode == BasicBrushMode::Brush) {
    if (textureBrush) textureBrush->BrushSizeNormalized = size;
    if (ormoBrush) ormoBrush->BrushSizeNormalized = size;
    if (colorBrush) colorBrush->BrushSizeNormalized = a;
    if (lineBrush) lineBrush->BrushSizeNormalized = a;
    // Without an item the sizes are only stored; UpdateBrush runs later, when
    // PrepareCurrentBrushLayersWithBrushMode sets the brushes up.
    if (!_currentMosaicSourceItem) return;
    for (KalBrush* brush : {static_cast<KalBrush*>(textureBrush), colorBrush, static_cast<KalBrush*>(lineBrush),
                            static_cast<KalBrush*>(ormoBrush)}) {
      if (brush) brush->UpdateBrush();
    }
  } else if (erasingBrush) {
    erasingBrush->BrushSizeNormalized = a;
    erasingBrush->UpdateBrush();
  }
  AttachEnabledBrushesToCamera();
}

void KalBrushControl::SetBrush(const std::string& para) {
  if (para.empty()) return;
  if (!brushStepTextureManager) {
    VeskLogger::LogError("KalBrushControl.SetBrush: the component is not prepared; brush ignored");
    return;
  }
  std::unique_ptr<BrushSourceItem> item = BrushResourceManager::Instance().GetBrushSourceWithBrushPara(para);
  if (!item) return;
  // Choosing the brush already in use is a no-op, so it neither bakes nor resets the layers; the
  // colour and intensity set on the current item stay.
  if (_currentMosaicSourceItem && item->Key() == _currentMosaicSourceItem->Key()) return;
  // Shared, so that a clean-up before the bake lands drops the item with the task.
  auto pending = std::make_shared<std::unique_ptr<BrushSourceItem>>(std::move(item));
  // The order matters: setting up the layers resets the brushes and binds the new item, and only
  // then is the old item cleaned up and replaced. The shared pointer also makes the lambda
  // copyable, which std::function requires and a captured unique_ptr would prevent.
  auto apply = [this, pending] {
    PrepareCurrentBrushLayersWithBrushMode(pending->get(), currentBrushMode_);
    if (_currentMosaicSourceItem) _currentMosaicSourceItem->Cleanup();
    _currentMosaicSourceItem = std::move(*pending);
  };
  if (_currentMosaicSourceItem) {
    MergeEffectToCurrentEffectRenderTexture(apply);
  } else {
    // Nothing has been painted with a brush yet: there is nothing to bake.
    apply();
  }
}

// How a new intensity is applied depends on where the brush keeps it. The value is stored on the
// item first, because the layer set-up reads it from there.
void KalBrushControl::SetBrushEffectIntensity(float v) {
  if (!_currentMosaicSourceItem) return;
  if (!std::isfinite(v)) {
    VeskLogger::LogError("KalBrushControl: brush intensity " + std::to_string(v) + " refused");
    return;
  }
  BrushSourceItem& item = *_currentMosaicSourceItem;
  item.BrushDefaultEffectIntensity = v;
  switch (item.BrushSourceType) {
    case BrushType::Kal_TextureMask:
    case BrushType::Kal_MosaicClassic:
      // For these types the intensity is one setting of the blend material and acts on the whole
      // mask. Baking first fixes earlier strokes at their old strength; the set-up afterwards
      // loads the new value for the strokes to come.
      MergeEffectToCurrentEffectRenderTexture([this] {
        PrepareCurrentBrushLayersWithBrushMode(_currentMosaicSourceItem.get(), currentBrushMode_);
      });
      break;
    case BrushType::Kal_Line:
    case BrushType::Kal_DashLine:
    case BrushType::Kal_Pen:
      // Lines and pen carry the intensity in the stamp itself, so what is already in the effect
      // image keeps its look and no bake is needed.
      if (vesk::Material* m = ColorMaterial()) m->SetFloat("_Intensity", v);
      break;
    default:
      for (const char* shader : {"ormo_brush/kal_brush_ormo_tex_cg_common",
                                 "ormo_brush/kal_brush_ormo_tex_alpha_split_common",
                                 "kal_brush/sprite/kal_brush_blendmode_multi"}) {
        if (vesk::Material* m = BrushMaterial(shader)) m->SetFloat(p_effect_intensity_id, v);
      }
      if (textureBrush) {
        for (const std::unique_ptr<vesk::Material>& m : textureBrush->BrushPaintMaterials) {
          m->SetFloat(p_effect_intensity_id, v);
        }
      }
  }
}

void KalBrushControl::SetBrushColor(vesk::Color brushColor) {
  vesk::StartTask("KalBrushControl.SetBrushColor", [](KalBrushControl* self, std::weak_ptr<char> alive,
                                                       vesk::Color color) -> vesk::Task {
    // Stamps placed earlier in this frame share these materials; waiting until they are drawn
    // keeps them in the old colour.
    co_await vesk::WaitForEndOfFrame{};
    if (alive.expired() || !self->_currentMosaicSourceItem) co_return;
    self->_currentMosaicSourceItem->BrushColor = color;
    if (vesk::Material* m = self->ColorMaterial()) m->SetColor("_TintColor", color);
    if (vesk::Material* m = self->BrushMaterial("kal_brush/growing/growing")) m->SetColor("_GrowingColor", color);
    if (self->_currentMosaicSourceItem->BrushSourceType == BrushType::Kal_GrowLine) {
      self->MergeEffectToCurrentEffectRenderTexture([self] {
        self->PrepareCurrentBrushLayersWithBrushMode(self->_currentMosaicSourceItem.get(), self->currentBrushMode_);
      });
    }
  }(this, lifetime_, brushColor));
}

void KalBrushControl::SetClassicMosaicGridSize(float value) {
  if (!std::isfinite(value) || value <= 0 || OrgTexture == nullptr) {
    VeskLogger::LogError("KalBrushControl: mosaic grid size " + std::to_string(value) + " refused");
    return;
  }
  // Converts the fraction into pixels of the source picture: 0.05 on a picture 1000 pixels wide
  // gives 50.
  MosaicBlendMat->SetFloat("_MosaicRange", float(OrgTexture->width()) * value);
}

void KalBrushControl::SetBrushMaskHighlightColor(vesk::Color, vesk::Color) {
  throw NotImplementedError("KalBrushControl.SetBrushMaskHighlightColor");
}
void KalBrushControl::ResetBrushMask() { throw NotImplementedError("KalBrushControl.ResetBrushMask"); }
void KalBrushControl::CleanupBrushMask() { throw NotImplementedError("KalBrushControl.CleanupBrushMask"); }
void KalBrushControl::InverseBrushMask() { throw NotImplementedError("KalBrushControl.InverseBrushMask"); }
void KalBrushControl::RenderFinalTextureWithParameter(const std::string&) {
  throw NotImplementedError("KalBrushControl.RenderFinalTextureWithParameter");
}

// ---------------------------------------------------------------------------------------
// Strokes

bool KalBrushControl::OnTouchPositionChanged(vesk::Vector2 v, int32_t touchPhase) {
  // Every path returns true, including those that ignore the touch.
  if (!brushStepTextureManager) return true;
  if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
    VeskLogger::LogError("KalBrushControl: touch position is not a number; ignored");
    return true;
  }
  if (touchPhase == kBegan) {
    isGestureValid = true;
    DrawPoint(v, touchPhase);
    return true;
  }
  // Moves and ends count only after an accepted begin, so the rest of a cancelled gesture draws
  // nothing.
  if (!isGestureValid) return true;
  if (touchPhase == kCancelled) {
    // No stamp was placed, so the layers are unchanged and there is no need to reload a picture.
    if (currentFrameDrawPointCount == 0) {
      EndStroke();
      return true;
    }
    // Part of the stroke is already in the layers. The current step's picture is fetched back into
    // the effect image, and once that succeeds the set-up is repeated so that the mask loses the
    // stroke as well.
    brushStepTextureManager->Current(currentEffectRenderTexture.get(), [this](bool success) {
      if (!success) return;
      PrepareCurrentBrushLayersWithBrushMode(_currentMosaicSourceItem.get(), currentBrushMode_);
    });
    EndStroke();
    return true;
  }
  // The last point is drawn before the count is examined, so a stroke whose only stamp falls on
  // the end phase is still saved.
  DrawPoint(v, touchPhase);
  if (touchPhase != kEnded) return true;
  if (currentFrameDrawPointCount == 0) {
    EndStroke();
  } else {
    // Input stops here, but the stamp count is cleared only when the step has been saved.
    isGestureValid = false;
    RecordCurrentStepTexture({});
  }
  return true;
}

// Adds up the stamps the brushes report, which is how the touch handler knows whether a stroke
// changed anything. In brush mode all four are asked; the layer set-up decides which of them are
// enabled.
void KalBrushControl::DrawPoint(vesk::Vector2 v, int32_t touchPhase) {
  if (!_currentMosaicSourceItem) return;
  if (currentBrushMode_ != BasicBrushMode::Brush) {
    if (erasingBrush) currentFrameDrawPointCount += erasingBrush->Paint(v, touchPhase, true);
    return;
  }
  const BrushSourceItem& item = *_currentMosaicSourceItem;
  // Must come before the first Paint of the stroke, so that the copy does not contain the stroke's
  // own stamps.
  if (touchPhase == kBegan && item.BrushSourceType == BrushType::Kal_Sprite) RefreshSpriteBackBuffer();
  // A rotating sprite has no direction at its first point, so the texture brush is given false
  // where the other brushes get true.
  const bool spriteWaitsForDirection = item.BrushSourceType == BrushType::Kal_Sprite && item.EnableRotate;
  if (textureBrush) currentFrameDrawPointCount += textureBrush->Paint(v, touchPhase, !spriteWaitsForDirection);
  if (colorBrush) currentFrameDrawPointCount += colorBrush->Paint(v, touchPhase, true);
  if (lineBrush) currentFrameDrawPointCount += lineBrush->Paint(v, touchPhase, true);
  if (ormoBrush) currentFrameDrawPointCount += ormoBrush->Paint(v, touchPhase, true);
}

void KalBrushControl::EndStroke() {
  isGestureValid = false;
  currentFrameDrawPointCount = 0;
  ReportStepState();
}

// ---------------------------------------------------------------------------------------
// Steps

bool KalBrushControl::IsBusy() const { return brushStepTextureManager && brushStepTextureManager->IsBusy(); }

std::string KalBrushControl::stepFolder() const {
  return brushStepTextureManager ? brushStepTextureManager->folderPath() : std::string();
}

void KalBrushControl::RecordCurrentStepTexture(std::function<void()> completed) {
  vesk::StartTask("KalBrushControl.RecordStep", [](KalBrushControl* self, std::weak_ptr<char> alive,
                                                    std::function<void()> completed) -> vesk::Task {
    co_await vesk::WaitForEndOfFrame{};  // the stroke's stamps are in the layers now
    if (alive.expired() || !self->brushStepTextureManager) co_return;
    if (self->brushStepTextureManager->IsBusy()) {
      VeskLogger::LogWarning("KalBrushControl: the previous step is still being saved; this stroke joins it");
      co_return;
    }
    // Held by a shared pointer because the save finishes later and its callback must be copyable;
    // the composed picture has to exist until then.
    auto picture = std::make_shared<vesk::TemporaryRenderTexture>(
        self->currentEffectRenderTexture->width(), self->currentEffectRenderTexture->height(),
        self->usedTextureFormat);
    self->Compose(picture->get());
    self->brushStepTextureManager->NewStepTexture(picture->get(), [self, alive, picture, completed] {
      // The temporary is given back before the token is tested, so it is released even when the
      // component was cleaned up during the save.
      picture->reset();
      if (alive.expired()) return;
      self->currentFrameDrawPointCount = 0;
      self->ReportStepState();
      if (completed) completed();
    });
  }(this, lifetime_, std::move(completed)));
}

// Undo and redo are ignored while a step is being saved. A successful restore replaces the effect
// image, and the set-up that follows clears the mask, whose strokes would otherwise lie over the
// restored picture. On failure the layers are not reset.
void KalBrushControl::RestoreStep(bool previous) {
  if (!brushStepTextureManager || brushStepTextureManager->IsBusy()) return;
  auto restored = [this](bool success) {
    if (!success) return;
    PrepareCurrentBrushLayersWithBrushMode(_currentMosaicSourceItem.get(), currentBrushMode_);
    ReportStepState();
    currentFrameDrawPointCount = 0;
  };
  if (previous) {
    brushStepTextureManager->MovePrevious(currentEffectRenderTexture.get(), restored);
  } else {
    brushStepTextureManager->MoveNext(currentEffectRenderTexture.get(), restored);
  }
}

void KalBrushControl::MovePrevious() { RestoreStep(true); }
void KalBrushControl::MoveNext() { RestoreStep(false); }
// Before Prepare and after a full cleanup there is no step manager, and the answer is false.
bool KalBrushControl::CanMovePrevious() { return brushStepTextureManager && brushStepTextureManager->CanMovePrevious(); }
bool KalBrushControl::CanMoveNext() { return brushStepTextureManager && brushStepTextureManager->CanMoveNext(); }

// A host that cannot take the report must not leave a stroke or an undo half done.
void KalBrushControl::ReportStepState() {
  try {
    CallEditNativeAPI::ReportEditCompStepManagerState(CanMovePrevious(), CanMoveNext());
  } catch (const vesk::HostCallError& e) {
    VeskLogger::LogError("KalBrushControl: the undo state could not reach the host: " + std::string(e.what()));
  }
}

// ---------------------------------------------------------------------------------------
// Template

Components::EditComponentRegistration KalBrushControl::Registration() {
  // Builds the component with a root object, under `parent` if there is one and directly in the
  // scene otherwise, and fills the five brush slots with components on that same root.
  return {{Message::VeskEditComponentMode::KalBrush}, [](vesk::Scene& scene, vesk::SceneObject* parent) {
            vesk::SceneObject& root = parent ? vesk::SceneObject::Create(*parent, "Edit_KalBrush")
                                             : vesk::SceneObject::Create(scene, "Edit_KalBrush");
            KalBrushControl& control = root.AddComponent<KalBrushControl>();
            const std::shared_ptr<vesk::Mesh> quad(vesk::Mesh::CreateQuad());
            // The slot's own type selects the component class, so colour brush and eraser become
            // two separate KalBrush components. All five share one quad mesh and start disabled
            // until a layer set-up enables them.
            auto add = [&root, &quad]<class B>(B*& slot) {
              slot = &root.AddComponent<B>();
              slot->BrushDefaultMesh = quad;
              // Stamps may hang over the picture's edges; the component attaches the
              // brushes to its own camera.
              slot->EnableEdgeDetect = false;
              slot->AutomaticallyPrepareBrushCommandBuffer = false;
              slot->SetEnabled(false);
            };
            add(control.textureBrush);
            add(control.colorBrush);
            add(control.erasingBrush);
            add(control.lineBrush);
            add(control.ormoBrush);
            return &root;
          },
          {}};
}

}  // namespace VeskEditEngine::Brush
