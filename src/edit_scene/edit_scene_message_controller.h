#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/component_messages.h"
#include "components/edit_component_host.h"
#include "components/vesk_edit_component_mode.h"
#include "edit_scene/canvas_view.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/face_records.h"
#include "edit_scene/final_output.h"
#include "edit_scene/gesture_input.h"
#include "edit_scene/magnifier.h"
#include "edit_scene/main_history.h"
#include "edit_scene/source_intake.h"
#include "host_bridge/scene_message_manager.h"
#include "host_bridge/vesk_engine_types.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"
#include "platform/scene/component.h"

namespace vesk {
class GestureRecognizer;
class Material;
class RenderTexture;
}  // namespace vesk

namespace VeskEditEngine::Message {

struct EditSceneAssets;

// The one component of the edit scene that the host talks to: every host message except
// EditEngineLaunch / EditEngineExit is one of its public methods, taking the message's text
// (or nothing). It runs the session (Preload, CleanUp, the frame update) and the component
// switch, and hands each message to the owner of what it changes:
//
//   SourceIntake        the source picture and the working image     source_intake.cpp
//   FaceRecords         face detection, face meshes, the face mask    face_records.cpp
//   CanvasView          canvas, cameras and animation                 canvas_view.cpp
//   GestureInput        gestures, touch routing, brush sizes          gesture_input.cpp
//   Magnifier           the magnifier                                 magnifier.cpp
//   MainHistory         the main edit history                         main_history.cpp
//   FinalOutput         final output and original preview             final_output.cpp
//   EditComponentHost   the active edit component (components/)
//   ComponentMessages   messages forwarded to it (components/)
//
// Host-message methods raise on malformed arguments (ParseError) and on a missing component
// interface (InterfaceCastError); the message router catches and logs per message. The
// const accessors let the engine's own tools and tests read each owner's state.
class EditSceneMessageController : public vesk::Component, public ISceneMessageManager {
 public:
  using VeskEditComponentMode = Message::VeskEditComponentMode;

  static const int Rotate;                              // "_Rotate"
  static const int TEXTURETRANFROMMATERIAL_SID_ROTATE;  // "_Rotate"
  static const int TEXTURETRANFROMMATERIAL_SID_FLIP_X;  // "_FlipX"
  static const int TEXTURETRANFROMMATERIAL_SID_FLIP_Y;  // "_FlipY"

  EditSceneMessageController();
  ~EditSceneMessageController() override;

  // Scene set-up (EditSceneBuilder): the scene's objects, and the materials and meshes
  // they refer to, which the controller keeps.
  void AttachScene(const EditSceneObjects& objects, std::unique_ptr<EditSceneAssets> assets);

  // ---------------------------------------------------------------------------------------
  // Lifecycle (EditController, through ISceneMessageManager)

  void Preload() override;
  void CleanUp() override;

  // ---------------------------------------------------------------------------------------
  // Host messages

  void SetDevicePerformanceLevel(std::string_view str);
  void SetDebugMode(std::string_view v);

  void SetEditSourceTexture(std::string_view textureStr) { source_.SetEditSourceTexture(textureStr); }

  void SetEditCanvasInfo(std::string_view str) { canvas_.SetEditCanvasInfo(str); }
  void RequestTavoCanvasBestFitSize(std::string_view v) { canvas_.RequestTavoCanvasBestFitSize(v); }
  void ViewPortAnimationTo(std::string_view v) { canvas_.ViewPortAnimationTo(v); }
  void CanvasAnimationTo(std::string_view v) { canvas_.CanvasAnimationTo(v); }

  void OnCanvasScaleTransformWithTouchChange(std::string_view value) {
    gestures_.OnCanvasScaleTransformWithTouchChange(value);
  }
  void SetBrushSize(std::string_view brushInfo) { gestures_.SetBrushSize(brushInfo); }

  void RequestMagnifierTexture(std::string_view magnifierInfo) { magnifier_.RequestMagnifierTexture(magnifierInfo); }
  void UpdateMagnifierRenderCameraFocusPoint(std::string_view v) {
    magnifier_.UpdateMagnifierRenderCameraFocusPoint(v);
  }

  void InitializeStep() { history_.InitializeStep(); }
  void MainMoveNext() { history_.MainMoveNext(); }
  void MainMovePrevious() { history_.MainMovePrevious(); }
  void RequestMainStepDetailInfo() { history_.RequestMainStepDetailInfo(); }

  void RequestFinalRenderedTexture(std::string_view value) { output_.RequestFinalRenderedTexture(value); }
  void ShowOriginalTexture(std::string_view str) { output_.ShowOriginalTexture(str); }

  void MoveNext();
  void MovePrevious();
  void SetRenderingParams(std::string_view args);
  void SetStrengthWithMode(std::string_view args);
  void CancelStyleMakeup();
  void SetBackgroundMaskTexture(std::string_view texInfo);
  void SetChangeBackground(std::string_view args);
  void ChangeMakeup(std::string_view args);
  void ShowBrushMask(std::string_view arg);
  void CancleSticker();
  void UpdateStickerTransformation(std::string_view args);
  void ResetBrushMaskToNormalState(std::string_view args);
  void OnBrushTouchPositionChanged(std::string_view args);
  void RequestFinalTexture(std::string_view value);
  void ResetToPreviewTexture(std::string_view value);
  void ClearBrush();
  void SetBrush(std::string_view para);
  void SetCurrentBrushMode(std::string_view str);
  void SetBrushEffectIntensity(std::string_view str);
  void SetBrushColor(std::string_view str);
  void SetBrushMaskHighlightColor(std::string_view color);
  void ResetBrushMask();

  // ---------------------------------------------------------------------------------------
  // Edit components and switching

  VeskEditComponentMode CurrentEditMode() const { return components_.mode(); }
  // Releases the active component when the mode changes.
  void SetCurrentEditMode(VeskEditComponentMode v);
  void ChangedToEditComponent(VeskEditComponentMode mode);
  // Host message: switches to the component of the mode numbered in `mode` (one with a
  // template: 1 ID photo, 2 free brush); any other number is refused with a log line.
  void ChangeEditComponent(std::string_view mode);
  void ChangeEditComponentMode(VeskEditComponentMode tEditMode, vesk::RenderTexture* targetTexture,
                               std::function<void(vesk::Material*)> completed);
  void InitializeEditComponentLoader();
  void EditComponetLoaderCleanup();
  // Hands the face mask to the active component when it takes one.
  void SetFaceMaskTexture(vesk::RenderTexture* tex);

  // ---------------------------------------------------------------------------------------
  // Operations of the owners that the scene's tools and tests drive directly

  bool PrepareCameraViewPort(vesk::Vector2 origTextureSize, vesk::Vector2 screenSize) {
    return canvas_.PrepareCameraViewPort(origTextureSize, screenSize);
  }
  void UpdateTavoEditCameraViewPort(vesk::Vector2 targetTextureSize, vesk::Vector2 canvasOffset, float scale,
                                    float during, Common::Ease ease) {
    canvas_.UpdateTavoEditCameraViewPort(targetTextureSize, canvasOffset, scale, during, ease);
  }
  void UpdateCanvasTranform(vesk::Vector2 canvasSize, vesk::Vector2 canvasOffset, float canvasScale,
                            vesk::Vector2 screenSize, bool isNeedUpdateBrushScale, bool excuteFromAnimation) {
    canvas_.UpdateCanvasTranform(canvasSize, canvasOffset, canvasScale, screenSize, isNeedUpdateBrushScale,
                                 excuteFromAnimation);
  }
  vesk::Vector2 ScreenCoordsPointToNormalizedCanvasCoordsPoint(vesk::Vector2 screenCoordsPoint,
                                                               bool isNormalizedPoint) const {
    return canvas_.ScreenCoordsPointToNormalizedCanvasCoordsPoint(screenCoordsPoint, isNormalizedPoint);
  }
  void InitializeGestureRecognizer() { gestures_.InitializeGestureRecognizer(); }
  void InitializeBasicBrush() { gestures_.InitializeBasicBrush(); }
  bool GestureIsValid(vesk::GestureRecognizer& r) { return gestures_.GestureIsValid(r); }
  void UpdateBrushSizeWithCurrentViewPortScaleIfNeeded() {
    gestures_.UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
  }
  vesk::Material* PrepareTextureTransfromMaterial(float rotate, bool flipX, bool flipY) {
    return source_.PrepareTextureTransfromMaterial(rotate, flipX, flipY);
  }
  void InitFaceInfos() { faces_.InitFaceInfos(); }
  vesk::Task RenderingFaceMask(std::function<void()> faceMeshInitCallback) {
    return faces_.RenderingFaceMask(std::move(faceMeshInitCallback));
  }
  void ReleaseFaceMaskRenderingResources() { faces_.ReleaseFaceMaskRenderingResources(); }
  std::span<const vesk::Vector2> FaceMeshUVs() const { return faces_.FaceMeshUVs(); }
  std::span<const int> FaceMeshTriangles() const { return faces_.FaceMeshTriangles(); }

  // ---------------------------------------------------------------------------------------
  // Read-only views of the owners

  const EditSceneObjects& sceneObjects() const { return parts_.scene; }
  const SourceIntake& source() const { return source_; }
  const FaceRecords& faces() const { return faces_; }
  const CanvasView& canvas() const { return canvas_; }
  const GestureInput& gestures() const { return gestures_; }
  const Magnifier& magnifier() const { return magnifier_; }
  const MainHistory& history() const { return history_; }
  const FinalOutput& finalOutput() const { return output_; }
  const Components::EditComponentHost& componentHost() const { return components_; }
  VeskDevicePerformanceLevel CurrentDevicePerformanceLevel() const { return CurrentDevicePerformanceLevel_; }

 protected:
  void Update() override;

 private:
  // Measures a component switch for its log line.
  struct Stopwatch {
    std::chrono::steady_clock::time_point started{};
    double elapsedMilliseconds = 0;
    bool running = false;
    void Restart() {
      started = std::chrono::steady_clock::now();
      running = true;
      elapsedMilliseconds = 0;
    }
    void Stop() {
      if (running) elapsedMilliseconds = ElapsedMilliseconds();
      running = false;
    }
    double ElapsedMilliseconds() const {
      return running ? std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count()
                     : elapsedMilliseconds;
    }
  };

  // The owners reach each other through parts_, which is filled before any of them is used.
  EditSceneParts parts_;
  SourceIntake source_{parts_};
  FaceRecords faces_{parts_};
  CanvasView canvas_{parts_};
  GestureInput gestures_{parts_};
  Magnifier magnifier_{parts_};
  MainHistory history_{parts_};
  FinalOutput output_{parts_};
  Components::EditComponentHost components_;
  Components::ComponentMessages componentMessages_;

  VeskDevicePerformanceLevel CurrentDevicePerformanceLevel_ = VeskDevicePerformanceLevel::High;
  Stopwatch stopwatch;
  std::unique_ptr<EditSceneAssets> sceneAssets_;
};

}  // namespace VeskEditEngine::Message
