#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "components/i_basic_brush_control.h"
#include "components/i_edit_component_control.h"
#include "components/interface_id_photo_controller.h"
#include "face_model/vesk_face_feature.h"
#include "components/i_step_control.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "id_photo/chain_image.h"
#include "id_photo/id_photo_chain.h"
#include "id_photo/id_photo_stages.h"
#include "id_photo/id_photo_type.h"
#include "id_photo/skin_weighted_copy.h"
#include "platform/graphics/material.h"
#include "platform/graphics/tracked.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"
#include "platform/scene/component.h"

namespace vesk {
class Camera;
class CommandBuffer;
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskCommomAlgo {
class ALGO_Skin;
}

namespace VeskEditEngine::IDPhoto {

class IDPhotoMakeupStage;
class IDPhotoDeformation;
class IDPhotoReshapingStage;
class IDPhotoMaskBrush;

// The ID-photo edit component. Its stages form a declared chain (id_photo_stages.h,
// id_photo_chain.h): each stage names the images it reads and writes, the chain plans
// the render targets and records only the part of the chain a change makes stale:
//
//   skin smoothing     source                        -> smoothed
//   makeup             smoothed                      -> madeUp
//   face optimisation  madeUp                        -> retouched
//   reshaping          retouched, personMask         -> warped, warpedMask
//   background         warped, warpedMask, brushMask -> background
//   sticker            background                    -> output, stickerMask
//   final composite    output, warped, masks         -> final (only for a saved picture)
//
// Host operations change stage values and ask for a repaint, of the whole chain
// ("phase 1") or of background and sticker only ("phase 2"); Update records what must
// run again, once. The recorded list runs in that frame and is emptied at its end: the
// targets keep the result, so a frame with nothing changed draws nothing.
//
// Reshaping (src/reshaping) warps the picture and the person mask alike. Style makeup loads its packages asynchronously: a style in the render parameters completes,
// and asks for the repaint, when the last package has been dealt with. The mask brush
// (IDPhotoMaskBrush) paints corrections into the brush mask, which background replacement
// and the saved alpha read.
// After a Prepare that found no face, every later operation logs and changes nothing.
// Argument grammars raise Common::ParseError (caught per message by the dispatcher).
class IDPhotoMain : public vesk::Component,
                    public Common::IEditComponentControl,
                    public InterfaceIDPhotoController,
                    public BasicBrush::IBasicBrushControl,
                    public StepControl::IStepControl {
 public:
  static constexpr std::string_view kBilateralShader = "VeskEditEngine/IDPhoto/Shader/Bilateral";
  static constexpr std::string_view kGuassBlurShader = "VeskEditEngine/IDPhoto/Shader/GuassBlur";
  // The canvas quads' own effect shader: the result over the canvas colour by its alpha.
  static constexpr std::string_view kFinalShader = "VeskEditEngine/Common/EditCanvasEffectTexture";
  // Width of the small blur copies; their height follows the picture's aspect.
  static constexpr int kBlurCopyWidth = 400;
  static constexpr int kBrushHistoryLimit = 50;
  static constexpr int kJpegQuality = 95;

  IDPhotoMain();
  ~IDPhotoMain() override;

  // The template hands over the stage components living beside this one.
  void SetStages(const IDPhotoStages& stages);

  // ---- IEditComponentControl -------------------------------------------------------
  void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) override;
  bool OnTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) override;
  void OnTouchPhaseChanged(int32_t touchPhase) override;
  bool OnViewPortChanged(vesk::Vector2 offset, vesk::Vector2 tiling, float scale, float minScale,
                         float maxScale, bool excuteFromAnimation) override;
  // Draws the displayed result into `destTexture` and returns true; without a pipeline
  // returns false, so the caller copies the working image. The caller then makes that
  // picture its working image, which is also this component's source: the first time,
  // the chain switches to a private copy of the source, so the edits are not applied a
  // second time on top of their own result.
  bool OnRequestFinalRenderedTexture(vesk::Texture* srcTexture, vesk::RenderTexture* destTexture) override;
  void Cleanup(bool fullyCleanup) override;

  // ---- InterfaceIDPhotoController --------------------------------------------------
  // "softSkin#makeup#deformation#background": lists of "name,value|...", makeup
  // "strength|styleConfig" or empty, background "mode,color1,color2".
  void SetRenderingParams(const std::string& args) override;
  void SetStrengthWithMode(int32_t type, const std::string& name, float strength, bool isSingleClick) override;
  void CancelStyleMakeup() override;
  void SetBackgroundMaskTexture(int32_t tid, int32_t width, int32_t height, int32_t enhanceOperatorSize) override;
  void SetBackgroundMaskTexture(const std::string& path, int32_t width, int32_t height,
                                int32_t enhanceOperatorSize) override;
  void SetFaceMaskTexture(vesk::RenderTexture* faceMaskTex) override;
  void SetChangeBackground(int32_t mode, vesk::Color color1, vesk::Color color2) override;
  void ChangeMakeup(const std::string& makeupArgs, std::function<void()> callback) override;
  void CancleSticker() override;
  void UpdateStickerTransformation(const std::string& path, vesk::Vector2 normalizePos, float rotateAngle,
                                   float scale) override;
  void ResetBrushMaskToNormalState(bool isSaveCurrentBrushStep) override;
  void OnBrushTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) override;
  // With isNeedCurrentTexture `args` is the save path and the targets are saved as they
  // are; otherwise "savePath#softSkin#makeup#deformation#background#sticker#brushFlag".
  // The picture is read back on this thread, encoded (PNG with alpha when the path ends
  // in ".png", in any case, else JPEG) and written on the worker; every request naming a
  // path hears "onEditImagedSavedSuccess" once the file is written or has failed.
  void RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) override;
  // "softSkin#makeup#deformation#background#sticker#brushFlag".
  void ResetToPreviewTexture(const std::string& args) override;
  void ShowBrushMask(bool isShow) override;
  void ClearBrush() override;

  // ---- IBasicBrushControl (the mask brush) -----------------------------------------
  void SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool isEnterBrushMode) override;
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) override;
  void SetBrush(const std::string& para) override;
  void SetBrushEffectIntensity(float v) override;
  void SetBrushColor(vesk::Color brushColor) override;
  void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) override;
  void ResetBrushMask() override;

  // ---- IStepControl (the mask brush's history) -----------------------------------
  void MoveNext() override;
  void MovePrevious() override;
  bool CanMoveNext() override;
  bool CanMovePrevious() override;

  // ---- Read-only views for tests and benchmarks -------------------------------------
  // Prepared with a face: the pipeline exists.
  bool hasPipeline() const { return commandBuffer != nullptr; }
  // Prepared, with or without a face.
  bool isPrepared() const { return prepared_; }
  // A repaint of the whole chain, or of background and sticker only, is pending.
  bool wholeRepaintRequested() const { return isRepaintPhase1; }
  bool backgroundRepaintRequested() const { return isRepaintPhase2; }
  // What the canvas draws the result with.
  const vesk::Material* displayMaterial() const { return finalMaterial.get(); }
  int32_t rendererCount() const { return initRendererCount; }
  bool brushMaskShown() const { return isShowBrushMask; }
  float stageDepth() const { return halfFarClipPlane; }
  // Where a chain image lives now (null before Prepare or when absent).
  vesk::Texture* ChainTexture(ChainImage image) const { return chain_.TextureOf(image); }
  // The target a stage writes a chain image into, made or not yet (null for the inputs).
  vesk::RenderTexture* ChainTarget(ChainImage image) const { return chain_.TargetOf(image); }
  int chainTargetCount() const { return chain_.targetCount(); }
  // What is recorded for the current frame (null without a pipeline).
  const vesk::CommandBuffer* recordedCommands() const { return commandBuffer.get(); }
  vesk::RenderTexture* blurCopy() const { return guassBlurTexture.get(); }
  vesk::RenderTexture* bilateralCopy() const { return bilateralTexture.get(); }
  vesk::RenderTexture* brushMask() const;
  // The mask brush's steps and mode; null without a pipeline.
  const IDPhotoMaskBrush* maskBrushState() const { return maskBrush.get(); }
  const vesk::Material& bilateralMaterial() const { return *BilateralMaterial; }
  const VeskCommomAlgo::ALGO_Skin* skinAnalyser() const { return m_ALGO_Skin.get(); }
  const IDPhotoStages& stages() const { return stages_; }
  // The chain's makeup and reshaping stages (null without the template's components).
  ChainStage* makeupStage() const;
  ChainStage* reshapingStage() const;
  BasicBrush::BasicBrushMode brushMode() const;

 protected:
  void Update() override;

 private:
  // False, with one log line naming `operation`, when there is no pipeline to act on.
  bool RequirePipeline(std::string_view operation) const;
  // False when the targets cannot be made.
  bool InitTargetsAndBlurCopies(vesk::RenderTexture& source, vesk::Camera& camera);
  void RunSkinAnalysis();
  void InitBrushMask(vesk::Vector2Int imagePreviewSize);
  // The brush changed its mask: background and the saved alpha must follow.
  void BrushMaskChanged();
  // Strokes and steps reach the brush mask as the frame draws (the stroke engine draws
  // after the chain): at the end of such a frame the mask counts as changed.
  void WatchBrushMask();
  bool brushWatched_ = false;
  void ReleaseTargets();

  // Grammars shared by SetRenderingParams and the final render.
  void ApplySoftSkinList(std::string_view list);
  void ApplyDeformationList(std::string_view list);
  void ApplyBackground(std::string_view section);
  void ApplySticker(std::string_view section);
  // "strength|styleConfig": runs `completion` once the style is applied.
  void ApplyMakeupSection(std::string_view section, std::function<void(float)> completion);
  void RouteSoftSkin(std::string_view name, float value);
  // Makeup settings changed: the makeup stage and what follows it are drawn again.
  void MakeupChanged();
  void ShowBrushMaskInChain(bool show);

  // Records what the changes made stale, from `first` on (null: anywhere in the chain).
  void RecordChanges(const ChainStage* first);
  // Records the whole chain.
  void RecordWholeChain();
  // Points the canvas material at the output's target.
  void ShowOutput();
  // What the canvas shows: the output once the chain has drawn it, the corrected source
  // until then.
  vesk::Texture* ShownPicture() const;
  // A recorded list runs in its frame; this empties it once that frame has ended.
  void ClearCommandsAfterFrame();
  // Runs `action` at the end of this frame, once however often it is asked for; `pending`
  // says it is on its way.
  void OnceAtEndOfFrame(bool& pending, std::string name, std::function<void()> action);
  vesk::Task AtEndOfFrame(bool& pending, std::function<void()> action);

  void RenderBefore();
  // Applies the six sections and records the whole chain; then `action`, if any.
  void RenderWithParameters(std::string_view args, std::function<void()> action);

  vesk::Task FirstRenderReport();
  vesk::Task SaveAtEndOfFrame(std::string savePath);
  // Composes the saved picture, reads it back here and hands encoding and writing to the
  // worker; the host hears the outcome.
  void SaveFinalTexture(const std::string& savePath);
  void StartOwnedTask(std::string name, vesk::Task task);

  // Stages this build lacks. Their settings are logged as unavailable once per
  // preparation, so a streaming slider does not flood the log.
  enum MissingStage : uint32_t { kMissingMakeup = 1, kMissingDeformation = 2 };
  // Reshaping settings changed: the reshaping stage and what follows it are drawn again.
  void ReshapingChanged();
  void SetDeformationValue(const std::string& name, float value);
  void LogMissingStage(MissingStage stage);
  uint32_t missingLogged_ = 0;

  // Hands a freshly prepared person mask to the chain.
  void UseNewMask();

  // ---- Stages and materials -----------------------------------------------------------
  IDPhotoStages stages_;
  IDPhotoPreprocessing* Preprocessing = nullptr;
  IDPhotoSoftSkin* SoftSkin = nullptr;
  IDPhotoFaceOptimize* FaceOptimize = nullptr;
  IDPhotoChangeBackground* ChangeBackground = nullptr;
  IDPhotoSticker* Sticker = nullptr;
  IDPhotoMakeup* Makeup = nullptr;
  std::unique_ptr<IDPhotoMakeupStage> makeupStage_;
  IDPhotoDeformation* Deformation = nullptr;
  std::unique_ptr<IDPhotoReshapingStage> reshapingStage_;
  std::unique_ptr<IDPhotoFinalComposite> finalComposite_;
  IDPhotoChain chain_;

  std::unique_ptr<vesk::Material> finalMaterial;      // canvas display of the result
  std::unique_ptr<vesk::Material> GuassBlurMaterial;  // passes 1, 2 blur; 0 copy
  std::unique_ptr<vesk::Material> BilateralMaterial;  // pass 0

  // ---- Targets outside the chain's plan; owned from Prepare to Cleanup --------------
  std::unique_ptr<vesk::RenderTexture> guassBlurTexture;  // "IP_guassBlurTexture", 400 wide
  std::unique_ptr<vesk::RenderTexture> bilateralTexture;  // "IP_bilateralTexture", 400 wide
  // The bilateral copy with the face mask's skin weight, which skin smoothing and face
  // optimisation share; made with each face mask.
  SkinWeightedCopy skinWeighted_;
  // The prepared person mask (host mask size); the chain's personMask.
  std::unique_ptr<vesk::RenderTexture> maskPhotoInputTexture;
  std::unique_ptr<vesk::RenderTexture> maskPhotoOutputTexture;
  // The mask brush: strokes, passes and undo of the brush mask (red = extra person area).
  std::unique_ptr<IDPhotoMaskBrush> maskBrush;

  // ---- State --------------------------------------------------------------------------
  vesk::WeakRef<vesk::RenderTexture> orgTexture;  // the working image; not owned
  vesk::WeakRef<vesk::Camera> mainCamera;
  vesk::Vector2 orgTextureSize;
  VeskFaceFeature faceData;
  vesk::WeakRef<vesk::Mesh> faceMesh;
  std::unique_ptr<vesk::CommandBuffer> commandBuffer;  // "IDPhoto"
  bool isRepaintPhase1 = false;
  bool isRepaintPhase2 = false;
  int32_t initRendererCount = 0;
  int32_t repaintModeLocker = 0;  // 0..3
  bool isShowBrushMask = true;
  float halfFarClipPlane = 0;
  std::unique_ptr<VeskCommomAlgo::ALGO_Skin> m_ALGO_Skin;
  std::unique_ptr<Common::TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>>> textureAutoLoader;

  bool prepared_ = false;
  bool clearPending_ = false;  // a task empties the list at the end of this frame
  // The source as prepared, kept once the working image has been replaced by our result.
  std::unique_ptr<vesk::RenderTexture> sourceCopy_;
  // Tasks waiting for a frame hold a weak reference and end quietly once it has gone:
  // replaced at Cleanup, dropped with the component.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
  // 4 x 4 transparent black, for the brush mask's first state.
  std::unique_ptr<vesk::Texture2D> blackTexture_;
};

}  // namespace VeskEditEngine::IDPhoto
