/*
 * Runs the ID photo from preparation through every redraw to the final copy. Prepare builds the
 * chain's targets and two small blurred copies, hands them to the stages and measures the skin;
 * without a face or a usable input it shows the source unchanged. Later changes raise a repaint
 * flag, and Update turns it into recorded commands once per frame. Those commands are cleared at
 * the end of the frame, since the targets keep the result. Tasks that wait for a frame hold a weak
 * reference to lifetime_, which Cleanup replaces to cancel them. SetStages has to come before
 * Prepare.
 */
#include "id_photo/id_photo_main.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host_bridge/call_edit_native_api.h"
#include "id_photo/algo_skin.h"
#include "id_photo/id_photo_change_background.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_final_composite.h"
#include "id_photo/id_photo_makeup_stage.h"
#include "id_photo/id_photo_mask_brush.h"
#include "id_photo/id_photo_preprocessing.h"
#include "id_photo/id_photo_reshaping_stage.h"
#include "id_photo/id_photo_soft_skin.h"
#include "id_photo/id_photo_sticker.h"
#include "id_photo/solid_texture.h"
#include "makeup/id_photo_makeup.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/task_scheduler.h"
#include "reshaping/id_photo_deformation.h"

namespace VeskEditEngine::IDPhoto {

namespace {

std::unique_ptr<vesk::Material> MaterialOf(std::string_view shader, const char* name) {
  auto material = std::make_unique<vesk::Material>(vesk::Shader::Find(shader));
  material->name = name;
  return material;
}

// A full-size target filled with a copy of `source`; null (logged) when it cannot be made.
std::unique_ptr<vesk::RenderTexture> CopyTarget(vesk::RenderTexture& source, const char* name) {
  auto target = std::make_unique<vesk::RenderTexture>(source.width(), source.height());
  target->name = name;
  if (!target->Create()) {
    VeskLogger::LogError(std::string("IDPhotoMain.Prepare: cannot create ") + name);
    return nullptr;
  }
  // The copy makes its own target active, so the scope returns the caller's afterwards.
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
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
  // Keeps the picture's proportions: 1000 x 3000 gives a height of three times kBlurCopyWidth. A
  // very wide picture can divide down to 0, which the clamp lifts to 1. The width must not be 0,
  // which Prepare has checked.
  const int64_t h = int64_t(height) * IDPhotoMain::kBlurCopyWidth / width;
  return int(std::clamp<int64_t>(h, 1, vesk::gl::MaxTextureSize()));
}

// Releases and destroys a target we own, if there is one.
void Drop(std::unique_ptr<vesk::RenderTexture>& target) {
  if (target) target->Release();
  target.reset();
}

}  // namespace

// The composite starts without a background stage so that the pointer is valid before SetStages,
// which builds it again with the real one.
IDPhotoMain::IDPhotoMain()
    : finalComposite_(std::make_unique<IDPhotoFinalComposite>(nullptr)),
      finalMaterial(MaterialOf(kFinalShader, "finalMaterial")),
      GuassBlurMaterial(MaterialOf(kGuassBlurShader, "GuassBlurMaterial")),
      BilateralMaterial(MaterialOf(kBilateralShader, "BilateralMaterial")),
      blackTexture_(SolidTexture({0, 0, 0, 0}, "IP_Black")) {}

// The stages are borrowed, while the makeup and reshaping wrappers built around them are owned
// here. InitTargetsAndBlurCopies declares the chain from these members, so a new set of stages
// takes part from the next Prepare on.
void IDPhotoMain::SetStages(const IDPhotoStages& stages) {
  stages_ = stages;
  Preprocessing = stages.Preprocessing;
  SoftSkin = stages.SoftSkin;
  FaceOptimize = stages.FaceOptimize;
  ChangeBackground = stages.ChangeBackground;
  Sticker = stages.Sticker;
  Makeup = stages.Makeup;
  // A null wrapper is a valid state: DeclareIDPhotoChain then declares a pass-through in its
  // place.
  makeupStage_ = Makeup ? std::make_unique<IDPhotoMakeupStage>(*Makeup) : nullptr;
  Deformation = stages.Deformation;
  reshapingStage_ = Deformation ? std::make_unique<IDPhotoReshapingStage>(*Deformation) : nullptr;
  finalComposite_ = std::make_unique<IDPhotoFinalComposite>(ChangeBackground);
}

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

  // Only the first face and the first mesh are used; further faces in the picture are ignored.
  const bool hasFace = !facedata.empty() && !faceMeshs.empty() && faceMeshs[0] != nullptr;
  const bool usable = source != nullptr && source->width() > 0 && source->height() > 0 && camera != nullptr &&
                      stages_.complete();
  // prepared_ stays true on this path, which lets RequirePipeline tell a picture without a
  // pipeline from a component that was never prepared. The callback still runs, so the host is
  // answered either way.
  if (!hasFace || !usable) {
    if (!hasFace) VeskLogger::Log("IDPhotoMain.Prepare: no face in this picture, showing it unchanged");
    else VeskLogger::LogError("IDPhotoMain.Prepare: no picture, camera or stages, showing the picture unchanged");
    finalMaterial->SetMainTexture(source);
    if (completed) completed(finalMaterial.get());
    return;
  }

  initRendererCount = 0;
  orgTextureSize = {float(source->width()), float(source->height())};
  orgTexture = source;
  mainCamera = camera;
  faceData = facedata[0];
  faceMesh = faceMeshs[0];

  // On failure everything made so far is undone and the source is shown instead, as for a picture
  // without a face.
  if (!InitTargetsAndBlurCopies(*source, *camera)) {
    ReleaseTargets();
    chain_.Release();
    // The buffer was attached to the camera as the first step of the initialisation, so it is
    // detached before it is destroyed, whichever later step failed.
    if (commandBuffer) camera->RemoveCommandBuffer(vesk::CameraEvent::AfterEverything, commandBuffer.get());
    commandBuffer.reset();
    finalMaterial->SetMainTexture(source);
    if (completed) completed(finalMaterial.get());
    return;
  }

  const float shortSide = float(std::min(source->width(), source->height()));
  const float s = std::max(0.0f, shortSide / 960.0f);
  // The blur grows more slowly than the picture: a short side of 960 gives s = 1 and a width of 1,
  // 1920 gives 2 and 1.6, and 480 gives 0.5 and 0.7.
  const float blurWidth = 1 + (s - 1) * 0.6f;
  SoftSkin->Prepare(source, bilateralTexture.get(), guassBlurTexture.get(), blurWidth);
  SoftSkin->SetFaceRegion(IDPhotoSoftSkin::FaceRegion(*faceMeshs[0], source->width(), source->height()));

  // Half the far plane is the depth at which the face mesh is drawn, so it is set before the
  // stages that receive it. A far plane of 1000 gives 500.
  halfFarClipPlane = camera->farClipPlane * 0.5f;
  FaceOptimize->Prepare(guassBlurTexture.get(), bilateralTexture.get(), faceMeshs[0], faceData, halfFarClipPlane);
  if (makeupStage_) {
    makeupStage_->Prepare(source->width(), source->height(), guassBlurTexture.get(), faceMeshs[0], faceData,
                          halfFarClipPlane);
  }
  // The masks come from textureAutoLoader, which exists only after InitTargetsAndBlurCopies has
  // succeeded.
  if (Deformation) {
    const auto mask = [this](const char* path) { return textureAutoLoader->LoadResource(path).get(); };
    Deformation->Prepare(orgTextureSize, faceData, faceMeshs[0], mask("Common/Textures/Mask/deforamtionMask_1"),
                         mask("Common/Textures/Mask/deforamtionMask_2"), mask("Common/Textures/Mask/deforamtionMask_3"));
    ReshapingChanged();
  }
  ChangeBackground->Prepare();
  Sticker->Prepare(orgTextureSize, halfFarClipPlane);

  // This has to follow FaceOptimize->Prepare, which resets the average skin values and makes the
  // material copy that later settings go to. Measured earlier, the averages would be lost.
  RunSkinAnalysis();
  InitBrushMask(imagePreviewSize);

  // The chain has not drawn yet, so this normally shows the source until ShowOutput switches to
  // the output target.
  finalMaterial->SetMainTexture(ShownPicture());
  if (completed) completed(finalMaterial.get());
  isShowBrushMask = true;
  ShowBrushMaskInChain(true);
}

// The order matters: the chain is declared and planned first, the source is corrected next, and
// the blurred copies are then made from the corrected picture. A false result leaves partial state
// behind for Prepare to undo.
bool IDPhotoMain::InitTargetsAndBlurCopies(vesk::RenderTexture& source, vesk::Camera& camera) {
  commandBuffer = std::make_unique<vesk::CommandBuffer>("IDPhoto");
  camera.AddCommandBuffer(vesk::CameraEvent::AfterEverything, commandBuffer.get());

  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  chain_.Release();
  DeclareIDPhotoChain(chain_, stages_, makeupStage_.get(), reshapingStage_.get(), *finalComposite_);
  if (!chain_.Prepare(source.width(), source.height())) return false;
  // The levels correction works in the output target, which holds nothing of use until
  // the chain first draws it: until then the corrected source stands in (ShownPicture).
  Preprocessing->Prepare(&source, chain_.TargetOf(ChainImage::Output));
  // The corrections run on the GPU while the main thread pages in the other targets.
  vesk::Graphics::Flush();
  if (!chain_.MakeTargets()) return false;
  chain_.Bind(ChainImage::Source, &source);

  const int w = kBlurCopyWidth;
  const int h = BlurCopyHeight(source.width(), source.height());
  // Testing one target is enough, because the two are made and dropped together at the same size.
  if (!guassBlurTexture || guassBlurTexture->width() != w || guassBlurTexture->height() != h) {
    Drop(guassBlurTexture);
    Drop(bilateralTexture);
    guassBlurTexture = SmallTarget(w, h, "IP_guassBlurTexture");
    bilateralTexture = SmallTarget(w, h, "IP_bilateralTexture");
  }

  // The radius follows the width of the copy: 800 pixels would give 800 * 0.00375 = 3.
  BilateralMaterial->SetFloat("_BlurRadius", float(bilateralTexture->width()) * 0.00375f);
  BilateralMaterial->SetVector(
      "_TextrueSize",
      vesk::Vector4{1.0f / float(bilateralTexture->width()), 1.0f / float(bilateralTexture->height()), 1, 1});

  // The blurred copy is a blur of the bilateral copy; both are made once here.
  vesk::Graphics::Blit(&source, bilateralTexture.get(), BilateralMaterial.get(), 0);
  vesk::Graphics::Blit(bilateralTexture.get(), guassBlurTexture.get(), GuassBlurMaterial.get(), 1);
  // A target cannot be read while it is drawn into, so the last two passes go out to a temporary
  // and back. If no temporary is available, the result of the first pass stands.
  if (const vesk::TemporaryRenderTexture t(w, h); t) {
    vesk::Graphics::Blit(guassBlurTexture.get(), t.get(), GuassBlurMaterial.get(), 2);
    vesk::Graphics::Blit(t.get(), guassBlurTexture.get(), GuassBlurMaterial.get(), 0);
  }
  // The materials must not keep naming targets they do not own.
  BilateralMaterial->SetMainTexture(nullptr);
  GuassBlurMaterial->SetMainTexture(nullptr);

  textureAutoLoader = std::make_unique<Common::TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>>>();
  return true;
}

// Finds the face rectangle in 0..1 picture coordinates and measures the skin inside it. The
// landmarks have their origin at the picture's centre, hence the added half size. With W = 1000,
// minX = -200 and maxX = 300, x is 300 / 1000 = 0.3 and the width is 500 / 1000 = 0.5.
void IDPhotoMain::RunSkinAnalysis() {
  const auto& org = faceData.OrgPoints;
  const auto& ext = faceData.ExtentionFaceMaskPoints1;
  vesk::Rect rect{0, 0, 1, 1};
  // The highest index read is 31, so at least 32 points are needed. Otherwise the rectangle stays
  // at the whole picture.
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
    // The upper limit keeps the right edge inside the picture: with x = 0.8, a raw width of 0.5 is
    // cut to 0.2.
    rect.width = clamp((maxX - minX) / W, 0, 1 - rect.x);
    rect.height = clamp((maxY - minY) / H, 0, 1 - rect.y);
  } else {
    VeskLogger::LogWarning("IDPhotoMain: the face record lacks its landmarks; skin measured on the whole picture");
  }

  m_ALGO_Skin = std::make_unique<VeskCommomAlgo::ALGO_Skin>(orgTexture.get(), rect);
  const VeskCommomAlgo::SkinHueAndAvgStruct average = m_ALGO_Skin->CalAvgSoftSkin();
  const VeskCommomAlgo::SkinColorAdjustStruct adjustment = m_ALGO_Skin->CalSkinColorAdjust();
  m_ALGO_Skin->CalAvgImageLight();
  // Both stages get the same averages, so they judge the skin alike; the colour adjustment goes to
  // skin smoothing alone.
  SoftSkin->SetALGOParames(average, adjustment);
  FaceOptimize->SetALGOParames(average);
}

void IDPhotoMain::InitBrushMask(vesk::Vector2Int imagePreviewSize) {
  vesk::Vector2Int canvas = imagePreviewSize;
  // One bad side discards both: a preview of 0 x 800 gives a canvas of the picture's full size,
  // not a mixture.
  if (canvas.x <= 0 || canvas.y <= 0) canvas = {int(orgTextureSize.x), int(orgTextureSize.y)};
  if (stages_.ColorBrush == nullptr) {
    VeskLogger::LogError("IDPhotoMain: the template has no stroke engine; the brush mask stays empty");
    return;
  }
  // The brush is created once and survives Cleanup, so a later picture only prepares it again. Its
  // callback captures this, which holds because the brush is owned here.
  if (!maskBrush) maskBrush = std::make_unique<IDPhotoMaskBrush>(*stages_.ColorBrush, [this] { BrushMaskChanged(); });
  maskBrush->Prepare(canvas, mainCamera.get(), [this](std::string_view path) {
    return textureAutoLoader->LoadResource(std::string(path));
  });
  chain_.Bind(ChainImage::BrushMask, maskBrush->BrushMask());
}

// The mask is bound again each time, since the brush may hold a different texture by now. Drawing
// is left to Update, so several strokes within one frame cost one recording.
void IDPhotoMain::BrushMaskChanged() {
  chain_.Bind(ChainImage::BrushMask, maskBrush ? maskBrush->BrushMask() : nullptr);
  chain_.InputChanged(ChainImage::BrushMask);
  isRepaintPhase2 = true;
}

// ---------------------------------------------------------------------------------------
// Recording and frames

void IDPhotoMain::RecordChanges(const ChainStage* first) {
  // A count of 0 means nothing was recorded, so there is nothing to clear after the frame.
  if (chain_.Record(*commandBuffer, first) > 0) ClearCommandsAfterFrame();
  ShowOutput();
}

void IDPhotoMain::RecordWholeChain() {
  if (chain_.RecordAll(*commandBuffer) > 0) ClearCommandsAfterFrame();
  ShowOutput();
}

vesk::Texture* IDPhotoMain::ShownPicture() const {
  return chain_.Holds(ChainImage::Output) ? chain_.TextureOf(ChainImage::Output) : orgTexture.get();
}

void IDPhotoMain::ShowOutput() {
  // A recording may plan the chain again, and the output may move to another target.
  vesk::Texture* output = chain_.TextureOf(ChainImage::Output);
  if (output != nullptr && finalMaterial->mainTexture() != output) finalMaterial->SetMainTexture(output);
}

void IDPhotoMain::ClearCommandsAfterFrame() {
  // The targets keep what the list drew; replaying it would only draw the same again.
  OnceAtEndOfFrame(clearPending_, "IDPhotoMain.ClearAtEndOfFrame", [this] {
    if (commandBuffer) commandBuffer->Clear();
  });
}

// `pending` is held by reference until the task resumes, so it must be a member of this object.
// Repeated calls within a frame find it set and start no second task.
void IDPhotoMain::OnceAtEndOfFrame(bool& pending, std::string name, std::function<void()> action) {
  if (pending) return;
  pending = true;
  StartOwnedTask(std::move(name), AtEndOfFrame(pending, std::move(action)));
}

vesk::Task IDPhotoMain::AtEndOfFrame(bool& pending, std::function<void()> action) {
  // The weak reference is taken before the wait, because afterwards this object may be gone.
  // Neither `pending` nor `action` may be touched until it has been checked.
  const std::weak_ptr<char> alive = lifetime_;
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  // Cleared before the action runs, so that the action itself can ask for another end of frame.
  pending = false;
  action();
}

void IDPhotoMain::Update() {
  if (!hasPipeline()) return;
  // A phase 1 repaint covers the work of phase 2, so both flags are cleared; otherwise the next
  // frame would record the background again.
  if (isRepaintPhase1) {
    isRepaintPhase1 = false;
    isRepaintPhase2 = false;
    RecordChanges(nullptr);
    // Moving the count on to 2 makes the report start once for each preparation; Prepare and
    // Cleanup set it back to 0.
    if (initRendererCount == 1) {
      initRendererCount = 2;
      VeskLogger::Log("第一次初始化渲染完成回调!!!");
      StartOwnedTask("IDPhotoMain.FirstRenderReport", FirstRenderReport());
    }
    VeskLogger::Log("整体流程渲染完成！");
  } else if (isRepaintPhase2) {
    isRepaintPhase2 = false;
    RecordChanges(ChangeBackground);
    VeskLogger::Log("背景，涂抹，贴纸渲染完成！");
  }
}

// Waits for the end of two frames, so the frame that executes the first recording is over before
// the host is told. A Cleanup in between expires the token and no report is sent.
vesk::Task IDPhotoMain::FirstRenderReport() {
  const std::weak_ptr<char> alive = lifetime_;
  co_await vesk::WaitForEndOfFrame{};
  co_await vesk::WaitForEndOfFrame{};
  if (alive.expired()) co_return;
  // Re-setting the main texture makes the canvas pick up the freshly drawn target.
  finalMaterial->SetMainTexture(nullptr);
  finalMaterial->SetMainTexture(chain_.TextureOf(ChainImage::Output));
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

// Copies the displayed picture into the host's target. It returns false and touches nothing when
// there is no pipeline, no picture or no destination.
bool IDPhotoMain::OnRequestFinalRenderedTexture(vesk::Texture* /*srcTexture*/, vesk::RenderTexture* destTexture) {
  vesk::Texture* output = ShownPicture();
  if (!hasPipeline() || output == nullptr || destTexture == nullptr) return false;
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  vesk::RenderTexture* org = orgTexture.get();
  // Done on the first request and before the blit below, because a copy taken afterwards could
  // already contain the edits. Later requests reuse it until ReleaseTargets.
  if (!sourceCopy_ && org != nullptr) {
    // The working image is about to become our result; keep the chain's input as it was.
    sourceCopy_ = CopyTarget(*org, "IP_SourceTexture");
    if (sourceCopy_) {
      orgTexture = sourceCopy_.get();
      chain_.Bind(ChainImage::Source, sourceCopy_.get());  // same picture: nothing to redraw
    } else {
      VeskLogger::LogError("IDPhotoMain: no room to keep the source; later edits apply to the edited picture");
    }
  }
  vesk::Graphics::Blit(output, destTexture);
  return true;
}

ChainStage* IDPhotoMain::makeupStage() const { return makeupStage_.get(); }

ChainStage* IDPhotoMain::reshapingStage() const { return reshapingStage_.get(); }

void IDPhotoMain::ReleaseTargets() {
  skinWeighted_.Release();
  Drop(guassBlurTexture);
  Drop(maskPhotoInputTexture);
  Drop(maskPhotoOutputTexture);
  Drop(bilateralTexture);
  chain_.Release();
  // Dropped after the chain has been released, because the chain may still have this copy bound as
  // its source.
  Drop(sourceCopy_);
}

// The argument is ignored, so every call cleans up fully. The stages are tested for null because
// this may run before SetStages.
void IDPhotoMain::Cleanup(bool /*fullyCleanup*/) {
  // Reports and saves still waiting for a frame belong to the preparation that ends here.
  lifetime_ = std::make_shared<char>(0);
  initRendererCount = 0;
  if (textureAutoLoader) textureAutoLoader->Cleanup(true);
  textureAutoLoader.reset();
  // The commands name the render targets, so they go before ReleaseTargets destroys those.
  if (commandBuffer) commandBuffer->Clear();
  commandBuffer.reset();
  // The tasks that would have reset these flags were cancelled with the old token. Left set, a
  // flag would make OnceAtEndOfFrame turn away every later request.
  clearPending_ = brushWatched_ = false;
  ReleaseTargets();
  if (m_ALGO_Skin) m_ALGO_Skin->Dispose();
  m_ALGO_Skin.reset();
  if (maskBrush) maskBrush->Cleanup();
  if (SoftSkin) SoftSkin->Cleanup();
  if (FaceOptimize) FaceOptimize->Cleanup();
  if (makeupStage_) makeupStage_->Cleanup();
  if (Deformation) Deformation->Cleanup();
  if (Sticker) Sticker->Cleanup();

  isRepaintPhase1 = isRepaintPhase2 = false;
  repaintModeLocker = 0;
  missingLogged_ = 0;
  orgTexture = {};
  mainCamera = {};
  faceMesh = {};
  // The material outlives the preparation, so it must stop naming a target that has just been
  // destroyed.
  finalMaterial->SetMainTexture(nullptr);
  prepared_ = false;
}

}  // namespace VeskEditEngine::IDPhoto
