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
#include "id_photo/id_photo_type.h"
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

class IDPhotoChangeBackground;
class IDPhotoDeformation;
class IDPhotoFaceOptimize;
class IDPhotoPreprocessing;
class IDPhotoSoftSkin;
class IDPhotoSticker;

// The ID-photo edit component. It owns the render targets that carry the picture through
// a fixed chain of stages and records that chain into one command list, which the
// off-screen camera replays every frame:
//
//   phase 1  skin smoothing   orgTexture   -> TempTexture, copied to InputTexture
//            makeup           InputTexture -> OutputTexture
//            face optimise    OutputTexture drawn through the face mesh into InputTexture
//            reshaping        OutputTexture -> InputTexture (and the person mask warped)
//   phase 2  background       InputTexture -> OutputTexture, copied to TempTexture
//            sticker          TempTexture  -> OutputTexture; TempTexture = sticker mask
//
// Makeup is not part of this build: its step is a plain copy that leaves every target
// holding what the chain promises, and its settings are logged as unavailable. The mask brush is reduced to an empty (black) brush mask for the same
// reason; its operations log and change nothing.
//
// Host operations only change stage values and ask for a repaint; Update re-records the
// list once per change (phase 2 alone when only background or sticker changed).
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
  static constexpr std::string_view kFinalAlphaShader = "VeskEditEngine/IDPhoto/Shader/FinalAlpha";
  // Width of the small blur copies; their height follows the picture's aspect.
  static constexpr int kBlurCopyWidth = 400;
  static constexpr int kBrushHistoryLimit = 50;
  static constexpr int kJpegQuality = 95;

  IDPhotoMain();
  ~IDPhotoMain() override;

  // ---- Stage components on the same template (set by the template) ----------------
  IDPhotoFaceOptimize* FaceOptimize = nullptr;
  IDPhotoChangeBackground* ChangeBackground = nullptr;
  IDPhotoDeformation* Deformation = nullptr;
  IDPhotoSoftSkin* SoftSkin = nullptr;
  IDPhotoPreprocessing* Preprocessing = nullptr;
  IDPhotoSticker* Sticker = nullptr;

  // ---- Materials, made from their shaders at construction; owned -------------------
  std::unique_ptr<vesk::Material> finalMaterial;              // canvas display of the result
  std::unique_ptr<vesk::Material> finalAlphaTextureMaterial;  // the saved image, with alpha
  std::unique_ptr<vesk::Material> GuassBlurMaterial;          // passes 1, 2 blur; 0 copy
  std::unique_ptr<vesk::Material> BilateralMaterial;          // pass 0

  // ---- Render targets (8-bit RGBA, no depth); owned from Prepare to Cleanup ----------
  std::unique_ptr<vesk::RenderTexture> InputTexture;   // "IP_InputTexture", source size
  std::unique_ptr<vesk::RenderTexture> OutputTexture;  // "IP_OutputTexture", source size
  std::unique_ptr<vesk::RenderTexture> TempTexture;    // "IP_TempTexture", source size
  std::unique_ptr<vesk::RenderTexture> guassBlurTexture;  // "IP_guassBlurTexture", 400 wide
  std::unique_ptr<vesk::RenderTexture> bilateralTexture;  // "IP_bilateralTexture", 400 wide
  // The prepared person mask and the same after the reshaping warp; host mask size.
  std::unique_ptr<vesk::RenderTexture> maskPhotoInputTexture;
  std::unique_ptr<vesk::RenderTexture> maskPhotoOutputTexture;
  // The brush mask (red = extra person area) and its state at the start of a brush pass.
  std::unique_ptr<vesk::RenderTexture> brushEffectTexture;
  std::unique_ptr<vesk::RenderTexture> initBrushTexture;

  // ---- State ------------------------------------------------------------------------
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

  // Prepared with a face: the pipeline exists.
  bool hasPipeline() const { return commandBuffer != nullptr; }
  // Prepared, with or without a face.
  bool isPrepared() const { return prepared_; }

  // ---- IEditComponentControl -------------------------------------------------------
  void Prepare(vesk::RenderTexture* orgTexture, vesk::Camera* mainCamera, vesk::Vector2Int imagePreviewSize,
               vesk::Vector2Int screenPreviewSize, std::span<const VeskFaceFeature> facedata,
               std::span<vesk::Mesh* const> faceMeshs, PreparedCallback completed) override;
  bool OnTouchPositionChanged(vesk::Vector2 v1, int32_t touchPhase) override;
  void OnTouchPhaseChanged(int32_t touchPhase) override;
  bool OnViewPortChanged(vesk::Vector2 offset, vesk::Vector2 tiling, float scale, float minScale,
                         float maxScale, bool excuteFromAnimation) override;
  // Draws OutputTexture (the edited picture as last rendered) into `destTexture` and
  // returns true; without a pipeline returns false, so the caller copies the working image.
  // The caller then makes that picture its working image, which is also this component's
  // source: the first time, the chain switches to a private copy of the source, so the
  // edits are not applied a second time on top of their own result.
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
  void RequestFinalTexture(const std::string& args, bool isNeedCurrentTexture) override;
  // "softSkin#makeup#deformation#background#sticker#brushFlag".
  void ResetToPreviewTexture(const std::string& args) override;
  void ShowBrushMask(bool isShow) override;
  void ClearBrush() override;

  // ---- IBasicBrushControl (brush mask; reduced in this build) ------------------------
  void SetCurrentBrushMode(BasicBrush::BasicBrushMode brushMode, bool isEnterBrushMode) override;
  void SetBrushSize(BasicBrush::BasicBrushMode brushMode, float size) override;
  void SetBrush(const std::string& para) override;
  void SetBrushEffectIntensity(float v) override;
  void SetBrushColor(vesk::Color brushColor) override;
  void SetBrushMaskHighlightColor(vesk::Color normalModeColor, vesk::Color brushModeColor) override;
  void ResetBrushMask() override;

  // ---- IStepControl (brush history; a single empty step in this build) --------------
  void MoveNext() override;
  void MovePrevious() override;
  bool CanMoveNext() override;
  bool CanMovePrevious() override;

  // ---- Pipeline pieces, public for tests and benchmarks ----------------------------
  // Append one phase of the chain to the command list (Update clears it first).
  void RecordPhase1();
  void RecordPhase2();
  // Encodes the targets as the final image (PNG with alpha when the path ends in ".png",
  // else JPEG) and writes it; reports "onEditImagedSavedSuccess". False on failure.
  bool SaveFinalTexture(const std::string& savePath);
  // The encoded final image without writing it; empty when it cannot be made.
  std::vector<uint8_t> EncodeFinalTexture(bool png);

  // The brush mode last set (the brush itself is not part of this build).
  BasicBrush::BasicBrushMode currentBrushMode = BasicBrush::BasicBrushMode::None;

 protected:
  void Update() override;

 private:
  // False, with one log line naming `operation`, when there is no pipeline to act on.
  bool RequirePipeline(std::string_view operation) const;
  // False when the full-size targets cannot be made.
  bool InitTargetsAndBlurCopies(vesk::RenderTexture& source, vesk::Camera& camera);
  void RunSkinAnalysis();
  void InitBrushMask(vesk::Vector2Int imagePreviewSize);
  void ReleaseTargets();

  // Grammars shared by SetRenderingParams and the final render.
  void ApplySoftSkinList(std::string_view list);
  void ApplyDeformationList(std::string_view list);
  void ApplyBackground(std::string_view section);
  void ApplySticker(std::string_view section);
  // "strength|styleConfig": runs `completion` once the style is applied.
  void ApplyMakeupSection(std::string_view section, const std::function<void(float)>& completion);
  void RouteSoftSkin(std::string_view name, float value);

  void RenderBefore();
  // Applies the six sections and records the whole chain; then `action`, if any.
  void RenderWithParameters(std::string_view args, std::function<void()> action);

  vesk::Task FirstRenderReport();
  vesk::Task SaveAtEndOfFrame(std::string savePath);
  void StartOwnedTask(std::string name, vesk::Task task);

  // Stages this build lacks. Their settings are logged as unavailable once per
  // preparation, so a streaming slider does not flood the log.
  enum MissingStage : uint32_t { kMissingMakeup = 1, kMissingBrush = 4 };
  void LogMissingStage(MissingStage stage);
  uint32_t missingLogged_ = 0;

  // Empties the command list (and forgets that it holds phase 1).
  void ClearCommands();
  // Records the list again with the same content when it holds phase 1, so that it
  // names the targets in use now rather than ones just replaced. Requests no render.
  void RefreshRecording();
  // Hands a freshly prepared person mask to the background stage.
  void UseNewMask(const vesk::RenderTexture* previousInput, const vesk::RenderTexture* previousOutput);

  bool prepared_ = false;
  bool phase1Recorded_ = false;  // the command list holds phase 1 (it reads orgTexture)
  // The source as prepared, kept once the working image has been replaced by our result.
  std::unique_ptr<vesk::RenderTexture> sourceCopy_;
  // Tasks waiting for a frame hold a weak reference and end quietly once it has gone:
  // replaced at Cleanup, dropped with the component.
  std::shared_ptr<char> lifetime_ = std::make_shared<char>(0);
  // 4 x 4 transparent black and opaque white, for masks switched off or not there yet.
  std::unique_ptr<vesk::Texture2D> blackTexture_;
  std::unique_ptr<vesk::Texture2D> whiteTexture_;
};

}  // namespace VeskEditEngine::IDPhoto
