/*
 * Keeps a mask the user paints and erases by touch, with undo and redo. Touches go to the stroke
 * engine, which stamps into brushEffectTexture; a finished stroke becomes a step in the list, and
 * its mask is saved to a file in the cache folder, from which undo and redo read it back.
 * initBrushTexture holds the mask as it was when the current brush pass was entered, so that the
 * whole pass can be discarded. Prepare has to come first, since without a step list the strokes,
 * modes and steps do nothing. Stamps still pending are drawn before the mask is copied, saved or
 * replaced, or they would land in the wrong picture.
 */
#include "id_photo/id_photo_mask_brush.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "algorithms/extension_methold.h"
#include "brush/kal_brush.h"
#include "history/step_manager_basic.h"
#include "history/vesk_cache_folder.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_call_error.h"
#include "platform/io/app_folders.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using BasicBrush::BasicBrushMode;
using StepPtr = std::shared_ptr<IIDPhotoBrushStep>;
// Phases as the stroke engine takes them. The host's number for an end is 2, not 3;
// OnBrushTouchPositionChanged translates it.
constexpr int kBegan = 0, kMoved = 1, kEnded = 3;

const char* ModeName(BasicBrushMode mode) {
  switch (mode) {
    case BasicBrushMode::None: return "None";
    case BasicBrushMode::Brush: return "Brush";
    case BasicBrushMode::Erasing: return "Erasing";
    case BasicBrushMode::Waiting: return "Waiting";
  }
  return "Unknown";
}

const char* PhaseName(int phase) {
  return phase == kBegan ? "Began" : phase == kMoved ? "Moved" : "Ended";
}

std::string Number(float v) { return Common::ExtensionMethold::floatToStringValue(v); }

// Neither an empty path nor the kInit marker names a file. Deleting or replacing goes through this
// test, so the marker never reaches the folder as a file name.
bool IsFile(const std::string& maskPath) { return !maskPath.empty() && maskPath != IDPhotoBrushStep::kInit; }

}  // namespace

// The step list; a dropped step takes its mask file with it.
class MaskStepList final : public StepControl::StepManagerBasic<StepPtr> {
 public:
  MaskStepList(int32_t limit, std::shared_ptr<Common::VeskCacheFolder> folder)
      : StepManagerBasic(limit), folder_(std::move(folder)) {}

  // Null for an index out of range, including the -1 that stepIndex() gives without a list.
  StepPtr At(int32_t index) const {
    return index >= 0 && index < CurrentStepCount() ? (*_cacheList)[size_t(index)] : nullptr;
  }

 protected:
  // The files are deleted before the base class gets the list, while the paths can still be read.
  // A step whose save is still under way has no file to delete here; the callback in RecordStep
  // removes it on arrival.
  void OnCachedObjectsDeleted(std::vector<StepPtr>& dropped) override {
    for (const StepPtr& step : dropped) {
      if (step && IsFile(step->MaskPath())) folder_->DeleteFile(step->MaskPath());
    }
    StepManagerBasic::OnCachedObjectsDeleted(dropped);
  }

 private:
  std::shared_ptr<Common::VeskCacheFolder> folder_;
};

IDPhotoMaskBrush::IDPhotoMaskBrush(Brush::KalBrush& colorBrush, std::function<void()> maskChanged)
    : ColorBrush(colorBrush), maskChanged_(std::move(maskChanged)) {}

// The stroke engine is a sibling component that may already be gone: only what this
// object owns is released here.
IDPhotoMaskBrush::~IDPhotoMaskBrush() { ReleaseOwned(); }

// ---------------------------------------------------------------------------------------
// Preparation and clean-up

bool IDPhotoMaskBrush::Prepare(vesk::Vector2Int canvasSize, vesk::Camera* camera, const StampLoader& stamp) {
  // Starts from nothing, so preparing again for another picture leaves no steps or textures of the
  // last one. False means that the canvas size or the targets failed. A missing stamp image still
  // gives true: modes and steps work, but strokes draw nothing.
  Cleanup();
  stepMgr.reset();
  cacheFolder = std::make_shared<Common::VeskCacheFolder>(vesk::AppFolders::TemporaryCachePath() +
                                                          std::string(kCacheFolderName));
  cacheFolder->losslessPictures = true;  // undo must give back exactly what was painted
  stepMgr = std::make_unique<MaskStepList>(kStepLimit, cacheFolder);
  // Step 0 stands for the unpainted mask, so the first stroke becomes step 1 and can be undone.
  stepMgr->newCacheObject(std::make_shared<IDPhotoBrushStep>(), true);
  nextMaskNumber_ = 1;
  stepInitIndex = 0;
  colorBrushMaterial = std::make_unique<vesk::Material>(vesk::Shader::Find(kStampShader));
  colorBrushMaterial->name = "colorBrushMaterial";
  blackTexture_ = std::make_unique<vesk::Texture2D>(4, 4);
  // Sixteen pixels for the 4 x 4 texture, with alpha 0 as well: blitting it empties a mask.
  blackTexture_->SetPixels32(std::vector<vesk::Color32>(16, {0, 0, 0, 0}));
  blackTexture_->Apply();

  if (canvasSize.x <= 0 || canvasSize.y <= 0) {
    VeskLogger::LogError("IDPhotoMaskBrush: canvas size " + std::to_string(canvasSize.x) + " x " +
                         std::to_string(canvasSize.y) + " cannot carry a brush mask");
    return false;
  }
  // In 64 bits: host sizes may be absurd.
  const int64_t h = int64_t(canvasSize.y) * kBrushWidth / canvasSize.x;
  // The width is fixed and the height follows the canvas: 3000 x 4000 gives four thirds of
  // kBrushWidth. A very wide canvas could round down to 0 and is lifted to 1; a very tall one is
  // held to the largest texture size and loses its proportions.
  const int height = int(std::clamp<int64_t>(h, 1, vesk::gl::MaxTextureSize()));
  for (auto* target : {&brushEffectTexture, &initBrushTexture}) {
    *target = std::make_unique<vesk::RenderTexture>(kBrushWidth, height);
    (*target)->name = target == &brushEffectTexture ? "IP_brushEffectTexture" : "IP_initBrushTexture";
    // If either target fails both are dropped, so there is never a mask without the copy needed to
    // discard a pass.
    if (!(*target)->Create()) {
      VeskLogger::LogError("IDPhotoMaskBrush: cannot create the brush targets");
      brushEffectTexture.reset();
      initBrushTexture.reset();
      return false;
    }
  }
  // A new render target has no defined content, so both are emptied before anything is painted or
  // shown.
  Fill(brushEffectTexture.get(), blackTexture_.get());
  Fill(initBrushTexture.get(), blackTexture_.get());

  stampTexture_ = stamp ? stamp(kStampTexture) : nullptr;
  if (!stampTexture_) {
    VeskLogger::LogError("IDPhotoMaskBrush: the stamp image " + std::string(kStampTexture) +
                         " is missing; strokes draw nothing");
  }
  colorBrushMaterial->SetMainTexture(stampTexture_.get());

  ColorBrush.PainterMaterial = colorBrushMaterial.get();
  ColorBrush.PaintIntervalRatio = 0.15f;
  ColorBrush.AutoAdjustPaintInterval = true;
  ColorBrush.PainterTargetTexture = brushEffectTexture.get();
  ColorBrush.EnableSmoothPoint = true;
  // The component's own camera draws the strokes, whatever the scene tags.
  ColorBrush.AutomaticallyPrepareBrushCommandBuffer = false;
  ColorBrush.SetCommandBufferDependencyCamera(camera);
  // A stroke needs a stamp: without one the brush keeps no target and draws nothing.
  if (!stampTexture_) ColorBrush.PainterTargetTexture = nullptr;
  // Comes after the fields are set, so that the engine takes up the new material, target and
  // spacing together.
  ColorBrush.UpdateBrush();

  currentBrushMode_ = BasicBrushMode::Brush;  // so that None below takes effect
  SetCurrentBrushMode(BasicBrushMode::None, false);
  return true;
}

// The engine's pointers are cleared before ReleaseOwned frees the texture and the material they
// point to; in the other order the engine would be left with dangling ones.
void IDPhotoMaskBrush::Cleanup() {
  ColorBrush.Cleanup();
  ColorBrush.PainterTargetTexture = nullptr;
  ColorBrush.PainterMaterial = nullptr;
  ReleaseOwned();
}

// Also runs from the destructor, so it must not touch ColorBrush, which may be gone by then.
void IDPhotoMaskBrush::ReleaseOwned() {
  currentFrameDrawPointCount = 0;
  if (brushEffectTexture) brushEffectTexture->Release();
  if (initBrushTexture) initBrushTexture->Release();
  brushEffectTexture.reset();
  initBrushTexture.reset();
  // The steps go before the folder, because dropping a step deletes its file through the folder.
  // Saves still under way hold only weak references to both and find nothing afterwards.
  if (stepMgr) stepMgr->Cleanup();
  stepMgr.reset();
  if (cacheFolder) cacheFolder->Cleanup();
  cacheFolder.reset();
  colorBrushMaterial.reset();
  stampTexture_.reset();
  blackTexture_.reset();
  currentBrushMode_ = BasicBrushMode::None;
}

// Blit changes the active render target; the scope puts the previous one back, so callers can fill
// in the middle of other drawing. A null target is passed over, which spares the callers a check.
void IDPhotoMaskBrush::Fill(vesk::RenderTexture* target, vesk::Texture* source) {
  if (target == nullptr) return;
  vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
  vesk::Graphics::Blit(source, target);
}

// ---------------------------------------------------------------------------------------
// Modes and settings

void IDPhotoMaskBrush::SetCurrentBrushMode(BasicBrushMode brushMode, bool isEnterBrushMode) {
  if (!stepMgr) return;
  // Entering a brush pass notes the step and the mask it starts from. ResetBrushMaskToNormalState
  // needs both to discard the pass, so a mode set without isEnterBrushMode keeps the earlier
  // starting point, for example when switching from brush to eraser within a pass.
  if ((brushMode == BasicBrushMode::Brush || brushMode == BasicBrushMode::Erasing) && isEnterBrushMode) {
    stepInitIndex = stepIndex();
    VeskLogger::Log("SetCurrentBrushMode 获取的 stepInitIndex：" + std::to_string(stepInitIndex));
    // The mask on show is the current step's, also while that step's file is still being
    // written; a copy of it is exact and needs no file.
    ColorBrush.DrawPendingStamps();
    Fill(initBrushTexture.get(), brushEffectTexture.get());
    VeskLogger::Log("重置笔刷纹理：" + CurrentMaskPath());
    VeskLogger::Log(std::string("当前笔刷模式：") + ModeName(brushMode) + ",当前步骤：" +
                    std::to_string(stepIndex()) + "，当前笔刷使用次数:" + std::to_string(stepCount() - stepInitIndex));
  }
  // Stands before the test for an unchanged mode, so the host gets the undo and redo state even
  // when it sets the same mode again.
  if (brushMode != BasicBrushMode::None) ReportStepState();
  if (brushMode == currentBrushMode_) return;
  currentBrushMode_ = brushMode;
  // Brush stamps red into the mask; the other modes, Erasing among them, set black.
  colorBrushMaterial->SetColor("_TintColor", brushMode == BasicBrushMode::Brush ? vesk::Color{1, 0, 0, 1}
                                                                                : vesk::Color{0, 0, 0, 1});
}

// A size for a mode other than the current one is dropped, not kept for later, so the mode has to
// be set first.
void IDPhotoMaskBrush::SetBrushSize(BasicBrushMode brushMode, float size) {
  if (brushMode != currentBrushMode_) return;
  VeskLogger::Log(std::string("设置笔刷mode：") + ModeName(brushMode) + "尺寸：" + Number(size));
  if (!std::isfinite(size) || size <= 0 || size > kLargestBrushSize) {
    VeskLogger::LogError("IDPhotoMaskBrush: brush size " + Number(size) + " refused (0 < size <= " +
                         Number(kLargestBrushSize) + " of the canvas width); the size stays");
    return;
  }
  // The limit is checked on the host's size, before this factor: 0.1 passes and reaches the engine
  // as 0.14.
  ColorBrush.BrushSizeNormalized = size * 1.4f;
  ColorBrush.UpdateBrush();
}

// The value lives in the material, which Prepare makes anew, so it has to be sent again after each
// preparation. Before the first one there is no material and the call does nothing.
void IDPhotoMaskBrush::SetBrushEffectIntensity(float v) {
  if (!colorBrushMaterial) return;
  if (!std::isfinite(v)) {
    VeskLogger::LogError("IDPhotoMaskBrush: brush intensity " + Number(v) + " refused");
    return;
  }
  colorBrushMaterial->SetFloat("_Intensity", v);
}

// The colours are only stored, and clean-up leaves them alone, so they may be set before Prepare
// and outlast it.
void IDPhotoMaskBrush::SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) {
  normalModeHighlight_ = normalModeColor;
  brushModeHighlight_ = brushModeColor;
}

// ---------------------------------------------------------------------------------------
// Strokes

void IDPhotoMaskBrush::OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) {
  if (!stepMgr) return;
  // Only Brush and Erasing paint. The count is cleared so that stamps from a stroke cut off by a
  // mode change are not credited to the next one.
  if (currentBrushMode_ != BasicBrushMode::Brush && currentBrushMode_ != BasicBrushMode::Erasing) {
    VeskLogger::Log("[注意]   当前笔刷模式为None，不会触发涂抹功能");
    currentFrameDrawPointCount = 0;
    return;
  }
  // 1 becomes kMoved and 2 becomes kEnded; any other number, negative ones included, starts a
  // stroke.
  const int phase = touchPhase == 2 ? kEnded : touchPhase == 1 ? kMoved : kBegan;
  const bool onCanvas = std::isfinite(v1.x) && std::isfinite(v1.y) && v1.x >= 0 && v1.x <= 1 && v1.y >= 0 &&
                        v1.y <= 1;
  if (!onCanvas) {
    if (phase != kEnded) {
      VeskLogger::LogError("IDPhotoMaskBrush: touch (" + Number(v1.x) + ", " + Number(v1.y) +
                           ") is off the canvas; ignored");
      return;
    }
    // A finger lifted off the canvas still ends its stroke; an end draws nothing.
    v1 = {std::isfinite(v1.x) ? std::clamp(v1.x, 0.0f, 1.0f) : 0.0f,
          std::isfinite(v1.y) ? std::clamp(v1.y, 0.0f, 1.0f) : 0.0f};
  }
  VeskLogger::Log("手势滑动：x," + Number(v1.x) + ",y," + Number(v1.y) + "，当前手势：" + PhaseName(phase));
  const int stamps = ColorBrush.Paint(v1, phase, true);
  // Adds up over the touches of a stroke, not over one frame. At the end it decides whether there
  // is anything to record: a touch that left no stamp makes no step.
  currentFrameDrawPointCount += stamps;
  if (stamps > 0) {
    // Into the mask at once, so that the background drawn in this frame shows them.
    ColorBrush.DrawPendingStamps();
    if (maskChanged_) maskChanged_();
  }
  if (phase != kEnded) return;
  if (ColorBrush.IisValidBurshPaint()) {
    if (currentFrameDrawPointCount > 0) {
      RecordStep();
      currentFrameDrawPointCount = 0;
    }
    VeskLogger::Log("手势结束,当前笔刷操作次数：" + std::to_string(stepCount() - stepInitIndex));
  } else {
    VeskLogger::Log("手势结束,但当前笔刷操作无效,没有写入实际内容");
  }
}

// Turns the mask as it stands into the new current step. Steps undone before this stroke are
// dropped first: with steps 0 to 4 and the current one at 2, steps 3 and 4 go and the new one
// becomes 3.
void IDPhotoMaskBrush::RecordStep() {
  stepMgr->RemoveStepIndexAfterComs(stepIndex());
  // At the limit the oldest step goes, and every index moves down by one.
  if (stepCount() >= kStepLimit) stepInitIndex = std::max(0, stepInitIndex - 1);
  auto step = std::make_shared<IDPhotoBrushStep>();
  // The step joins the list before its file exists, so undo is available at once; its path is
  // filled in when the save reports back.
  stepMgr->newCacheObject(step, true);
  ReportStepState();

  // A running number, not the index: once the oldest steps are dropped, an index names a
  // different step, whose file must not be overwritten.
  const std::string fileName = std::string(kMaskFilePrefix) + std::to_string(nextMaskNumber_++);
  // The stroke's last stamps go into the mask now: a later stroke of the same frame must
  // not end up in this step's file.
  ColorBrush.DrawPendingStamps();
  // Weak references, so that a save under way keeps neither a dropped step nor a cleaned-up folder
  // alive.
  const std::weak_ptr<IIDPhotoBrushStep> weakStep = step;
  const std::weak_ptr<Common::VeskCacheFolder> folder = cacheFolder;
  cacheFolder->SaveTextureContent(fileName, brushEffectTexture.get(), [weakStep, folder](const std::string& name,
                                                                                          bool saved) {
    if (!saved) {
      VeskLogger::LogError("IDPhotoMaskBrush: mask file " + name + " was not saved; its step shows an empty mask");
      return;
    }
    // The path is set only after a successful save, so a step never names a file that is not
    // there.
    if (const std::shared_ptr<IIDPhotoBrushStep> s = weakStep.lock()) {
      s->SetMaskPath(name);
    } else if (const std::shared_ptr<Common::VeskCacheFolder> f = folder.lock()) {
      f->DeleteFile(name);  // its step was dropped while the file was on its way
    }
  });
}

// Ends a brush pass in one of two ways. Keeping it leaves the mask alone and drops only the steps
// undone so far. Discarding it goes back to the step and mask noted on entry: for a pass entered
// at step 2 with steps up to 5, steps 3 to 5 go. The brush mode itself is not changed here.
void IDPhotoMaskBrush::ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep) {
  if (!stepMgr) return;
  if (isSaveCurrentBrushStep) {
    stepMgr->RemoveStepIndexAfterComs(stepIndex());
    ReportStepState();
    return;
  }
  // Undo and new strokes may have shortened the list since the pass began, so the index is brought
  // back into it. std::clamp needs a lower bound no greater than the upper one, so the list must
  // hold at least one step.
  stepInitIndex = std::clamp(stepInitIndex, 0, stepCount() - 1);
  VeskLogger::Log("重置笔刷状态,当前笔刷操作次数：" + std::to_string(stepCount() - stepInitIndex) +
                  "，当前步骤index：" + std::to_string(stepInitIndex));
  stepMgr->RemoveStepIndexAfterComs(stepInitIndex);
  ColorBrush.DrawPendingStamps();
  // Restored from the copy in memory, not from the step's file, which may still be on its way to
  // the disk.
  Fill(brushEffectTexture.get(), initBrushTexture.get());
  // The pass's first step keeps what the pass started from.
  const std::string maskPath = CurrentMaskPath();
  // The initial step has no file: its mask is the empty one, so there is nothing to replace.
  if (IsFile(maskPath)) {
    cacheFolder->ReplaceTextureContent(maskPath, initBrushTexture.get(), [](const std::string& name, bool saved) {
      if (saved) VeskLogger::Log("笔刷初始化纹理替换成功！" + name);
    });
  }
  if (maskChanged_) maskChanged_();
  stepInitIndex = stepIndex();
  VeskLogger::Log("ResetBrushMaskToNormalState 之后的 stepInitIndex：" + std::to_string(stepInitIndex));
  ReportStepState();
}

void IDPhotoMaskBrush::ClearBrush() {
  if (!stepMgr) return;
  // Draws the waiting stamps first so that the fill wipes them too; left pending, they would
  // appear on the emptied mask with the next drawing.
  ColorBrush.DrawPendingStamps();
  Fill(brushEffectTexture.get(), blackTexture_.get());
  stepMgr->Reset();
  // A pass in progress now starts from the empty mask: discarding it cannot bring back
  // a mask whose steps are gone.
  stepInitIndex = 0;
  Fill(initBrushTexture.get(), blackTexture_.get());
  if (maskChanged_) maskChanged_();
}

// ---------------------------------------------------------------------------------------
// Steps

void IDPhotoMaskBrush::RestoreWithStep(const IIDPhotoBrushStep* step, vesk::RenderTexture* target) {
  // A step with an empty path leaves the target as it is, while the kInit marker empties it.
  if (step == nullptr || target == nullptr || step->MaskPath().empty()) return;
  ColorBrush.DrawPendingStamps();  // stamps not drawn yet must not land on the restored mask
  if (step->MaskPath() == IDPhotoBrushStep::kInit) {
    Fill(target, blackTexture_.get());
  } else {
    cacheFolder->ReadSavedTextureContentAndFillToTargetRenderTexture(target, step->MaskPath());
  }
  // Only a change of the mask on show is announced; another target can be filled without a notice.
  if (target == brushEffectTexture.get() && maskChanged_) maskChanged_();
}

// The log line speaks of a tap, but ReportStepState calls this too, so it also appears after
// strokes and mode changes.
bool IDPhotoMaskBrush::CanMovePrevious() {
  VeskLogger::Log("点击上一步，当前Index：" + std::to_string(stepIndex()));
  return stepMgr && stepMgr->CanMovePrevious();
}

bool IDPhotoMaskBrush::CanMoveNext() {
  VeskLogger::Log("点击下一步，当前Index：" + std::to_string(stepIndex()));
  return stepMgr && stepMgr->CanMoveNext();
}

// A null step means there is nothing earlier: the mask stays and no change is announced.
void IDPhotoMaskBrush::MovePrevious() {
  if (!stepMgr) return;
  if (const StepPtr step = stepMgr->MovePrevious()) {
    VeskLogger::Log("上一步Index：" + std::to_string(stepIndex()));
    RestoreWithStep(step.get(), brushEffectTexture.get());
  }
}

void IDPhotoMaskBrush::MoveNext() {
  if (!stepMgr) return;
  if (const StepPtr step = stepMgr->MoveNext()) {
    VeskLogger::Log("下一步Index：" + std::to_string(stepIndex()));
    RestoreWithStep(step.get(), brushEffectTexture.get());
  }
}

// RecordStep calls this before it saves the mask file, so an exception let through here would cost
// the step its file. Only HostCallError is caught; others still reach the caller.
void IDPhotoMaskBrush::ReportStepState() {
  try {
    CallEditNativeAPI::ReportEditCompStepManagerState(CanMovePrevious(), CanMoveNext());
  } catch (const vesk::HostCallError& e) {
    // The steps are recorded and their files saved whether or not the host hears of it.
    VeskLogger::LogError("reportTavoStepManagerState could not reach the host: " + std::string(e.what()));
  }
}

// ---------------------------------------------------------------------------------------
// Views

int32_t IDPhotoMaskBrush::stepIndex() const { return stepMgr ? stepMgr->CurrentStepIndex() : -1; }
// Zero without a list, so loops over the steps simply do not run.
int32_t IDPhotoMaskBrush::stepCount() const { return stepMgr ? stepMgr->CurrentStepCount() : 0; }

// One entry per step in index order, so a position here is also the step's index; entries that
// name no file are included.
std::vector<std::string> IDPhotoMaskBrush::stepMaskPaths() const {
  std::vector<std::string> paths;
  for (int32_t i = 0; i < stepCount(); ++i) paths.push_back(stepMgr->At(i)->MaskPath());
  return paths;
}

// Returns a reference: the static empty string makes that possible without a folder. With one, the
// reference is good only until Cleanup or the next Prepare lets the folder go, so a caller that
// keeps the path must copy it.
const std::string& IDPhotoMaskBrush::cacheFolderPath() const {
  static const std::string kNone;
  return cacheFolder ? cacheFolder->FolderPath : kNone;
}

// Empty when there is no current step, which IsFile treats as having no file.
std::string IDPhotoMaskBrush::CurrentMaskPath() const {
  const StepPtr step = stepMgr ? stepMgr->At(stepIndex()) : nullptr;
  return step ? step->MaskPath() : std::string();
}

}  // namespace VeskEditEngine::IDPhoto
