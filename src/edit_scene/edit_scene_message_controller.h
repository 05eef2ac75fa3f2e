#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "components/component_messages.h"
#include "components/edit_component_host.h"
#include "edit_scene/animation_state.h"
#include "edit_scene/brush_size_map.h"
#include "edit_scene/canvas_math.h"
#include "edit_scene/ease.h"
#include "edit_scene/edit_main_step_info.h"
#include "host_bridge/scene_message_manager.h"
#include "host_bridge/vesk_engine_types.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"
#include "platform/scene/component.h"

namespace vesk {
class Camera;
class CommandBuffer;
class GestureRecognizer;
class Material;
class Mesh;
class RenderTexture;
class SceneObject;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine {
class EditSceneBackgroundController;
class FrameRateOverlay;
class VeskFaceFeature;
struct NativeFacesData;
namespace Common {
template <class T, class T1>
class AutoCachedLoader;
class IEditComponentControl;
class VeskCacheFolder;
}  // namespace Common
namespace StepControl {
template <class T>
class StepManagerBasic;
}
}  // namespace VeskEditEngine

namespace VeskEditEngine::Message {

struct EditSceneAssets;

// The one component of the edit scene that the host talks to: every host message except
// EditEngineLaunch / EditEngineExit is one of its public methods, taking the message's text
// (or nothing). It owns the working image, the cameras and canvas state that show it, the
// gestures, the magnifier, the main edit history and the final output, and forwards
// component messages to the active edit component through its interfaces.
//
// Host-message methods raise on malformed arguments (ParseError) and on a missing component
// interface (InterfaceCastError); the message router catches and logs per message.
//
// The class is implemented in several files, one per section below:
//   edit_scene_message_controller.cpp             lifecycle, settings, frame update
//   edit_scene_message_controller_source.cpp      source picture intake
//   edit_scene_message_controller_faces.cpp       face detection, meshes, face mask
//   edit_scene_message_controller_canvas.cpp      canvas, cameras and animation
//   edit_scene_message_controller_gestures.cpp    gestures, touch routing, brush sizes
//   edit_scene_message_controller_magnifier.cpp   magnifier
//   edit_scene_message_controller_history.cpp     main edit history
//   edit_scene_message_controller_final_output.cpp final output and original preview
//   edit_scene_message_controller_components.cpp  component loading and switching
//   edit_scene_message_controller_component_messages.cpp  messages forwarded to the component
class EditSceneMessageController : public vesk::Component, public ISceneMessageManager {
 public:
  using VeskEditComponentMode = Message::VeskEditComponentMode;
  enum class GestureType : int32_t { None = 0, Pan = 1, Scale = 2 };
  using MainStepManager = StepControl::StepManagerBasic<EditMainStepInfo>;
  using BytesSourceLoader = Common::AutoCachedLoader<std::string, std::shared_ptr<vesk::Texture2D>>;

  EditSceneMessageController();
  ~EditSceneMessageController() override;

  // ---------------------------------------------------------------------------------------
  // Fields, in the order the host protocol documents them. "Scene" marks references that
  // the scene builder sets and code never reassigns.

  // Brush sizes per brush mode at canvas scale 1, with the scale of the last push
  // (lastBrushUpdatedScale); none until Preload.
  std::optional<BrushSizeMap> brushOriginalSizeDict;
  vesk::Material* rotateMaterial = nullptr;  // scene: rotates the source picture while copying it
  static const int Rotate;                   // "_Rotate"
  vesk::RenderTexture* _tempScreenSizeTexture = nullptr;  // pooled screen-size copy of a final picture
  vesk::SceneObject* EditModeComponentContainer = nullptr;  // scene: parent of loaded templates
  int32_t selectPhoto = 2;  // PhotoName of the editor's sample faces
  std::vector<std::unique_ptr<vesk::Mesh>> m_faceMeshs;
  std::vector<VeskFaceFeature> facesDatas;
  std::vector<std::unique_ptr<vesk::GestureRecognizer>> intializedGestureRecognizerList;
  vesk::Vector2 pinchFocusPoint;
  vesk::Vector2 lastPinchFocusPoint;
  bool waitingGestureStart = true;
  bool gestureCanceled = false;
  int32_t lastGestureTouchCount = 0;
  int32_t lastGestureRecognizerState = 32;  // a GestureRecognizerState: failed
  float currentScale = 0;
  bool isGestureStarted = false;
  bool isGestureLocked = false;
  std::unique_ptr<Common::VeskCacheFolder> cacheFolder;
  std::unique_ptr<MainStepManager> stepManager;
  std::string folder;
  int32_t fileIndex = 0;
  std::vector<vesk::RenderTexture*> tempRenderFaceMaskTextures1;  // pooled, 3 while a mask renders
  std::unique_ptr<vesk::CommandBuffer> faceMaskCB;
  bool isRepaintFaceMesh = false;
  vesk::Camera* MagnifierRenderCamera = nullptr;  // scene
  std::unique_ptr<vesk::RenderTexture> magnifierRenderTexture;
  vesk::Vector2 magnifierTextureSize;
  vesk::Vector2 magnifierCameraOrigOrthographicSize;
  float CanvasMaxScale = 1;
  float CanvasMinScale = 1;
  Common::AnimationState<vesk::Vector4> canvasAnimationState;
  vesk::Vector2 ScreenSize;
  vesk::Vector2 OriginalCanvasSize;
  vesk::Vector2 OriginalTextureSize;
  float currentCanvasScale = 1;
  vesk::Vector2 currentCanvasOffset;
  vesk::Vector2 currentCanvasSize;
  int32_t enhanceOperatorSize = 15;
  vesk::Texture2D* testTexture = nullptr;  // scene, development only
  vesk::Material* textureTranfromMaterial = nullptr;  // scene: rotate and flip copy
  static const int TEXTURETRANFROMMATERIAL_SID_ROTATE;  // "_Rotate"
  static const int TEXTURETRANFROMMATERIAL_SID_FLIP_X;  // "_FlipX"
  static const int TEXTURETRANFROMMATERIAL_SID_FLIP_Y;  // "_FlipY"
  vesk::Mesh* deafultQuad = nullptr;  // scene: unit quad that places the face-mask panels
  std::unique_ptr<vesk::RenderTexture> CurrentTexture;  // the working image
  std::unique_ptr<vesk::RenderTexture> finalRenderedTextureTemp;
  vesk::Texture2D* testMaskPhotoTexture = nullptr;  // scene, development only
  vesk::Material* facaeMaskMaterial = nullptr;       // scene: template of the face-mask materials
  std::unique_ptr<vesk::RenderTexture> faceMaskTexture;
  static constexpr int BackgroundLocalPositionZ = CanvasMath::kBackgroundLocalPositionZ;
  VeskDevicePerformanceLevel CurrentDevicePerformanceLevel = VeskDevicePerformanceLevel::High;
  EditSceneBackgroundController* backgroundController = nullptr;  // scene
  vesk::Camera* MainRenderCamera = nullptr;       // scene: on-screen camera
  vesk::Camera* ExtensionRenderCamera = nullptr;  // scene: off-screen picture camera
  vesk::Vector2Int orgTextureSize;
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
  } stopwatch;
  std::unique_ptr<BytesSourceLoader> editSceneMainBytesSourceLoader;
  std::vector<std::unique_ptr<vesk::Material>> faceMaskMaterial;  // 6 while prepared, else empty
  FrameRateOverlay* frameRateOverlay = nullptr;  // scene: on this object, shown in debug mode

  // ---------------------------------------------------------------------------------------
  // Lifecycle (EditController, through ISceneMessageManager)

  void Preload() override;
  void CleanUp() override;

 private:
  // Tasks of a session hold this; CleanUp and the destructor expire it, and a task that
  // resumes afterwards ends without touching anything.
  std::shared_ptr<char> session_ = std::make_shared<char>(0);
  std::weak_ptr<char> Session() const { return session_; }
  // Starts `task` on the current engine's scheduler under the controller's name.
  static void StartControllerTask(const char* name, vesk::Task task);

 public:

  // ---------------------------------------------------------------------------------------
  // Engine settings and debug mode

  void SetDevicePerformanceLevel(std::string_view str);
  void SetDebugMode(std::string_view v);

  // ---------------------------------------------------------------------------------------
  // Source picture intake

  void SetEditSourceTexture(std::string_view textureStr);
  // Makes the working image from any texture: turned by rotateDegree, at most maxSize (and
  // the device's largest texture size) on its longer side. False when nothing changed.
  bool SetEditMainSourceTextureWithAndroid(vesk::Texture* localTex, bool isByResume, int32_t maxSize,
                                           int32_t rotateDegree);
  // Null (logged) for a missing or undecodable file.
  std::unique_ptr<vesk::Texture2D> GetTextureFromPath(const std::string& path, int32_t width, int32_t height);
  vesk::Material* PrepareTextureTransfromMaterial(float rotate, bool flipX, bool flipY);
  vesk::Task SetTavoEditMainSourcePrepared();

  // ---------------------------------------------------------------------------------------
  // Faces: detection through the host, face meshes and the face mask

  void InitFaceInfos();
  vesk::Task CallNativeToFaceDetected(vesk::RenderTexture* targetTexture, std::function<void()> callback);
  void UpdateFaceData(int32_t ptr, int32_t width, int32_t height);
  void DetectedFaceData(const NativeFacesData& datas);
  void UpdateMesh(int faceIndex, std::span<const vesk::Vector2> pointList);
  vesk::Task RenderingFaceMask(std::function<void()> faceMeshInitCallback);
  std::span<const vesk::Vector2> FaceMeshUVs() const;
  std::span<const int> FaceMeshTriangles() const;
  // Hands the face mask to the active component when it is an ID-photo component.
  void SetFaceMaskTexture(vesk::RenderTexture* tex);
  // Frees what the face-mask rendering used, once it has run (frame update).
  void ReleaseFaceMaskRenderingResources();
  // The face meshes as the components receive them.
  std::vector<vesk::Mesh*> FaceMeshPointers() const;

  // ---------------------------------------------------------------------------------------
  // Canvas, cameras and animation

  void SetEditCanvasInfo(std::string_view str);
  void RequestTavoCanvasBestFitSize(std::string_view v);
  void ViewPortAnimationTo(std::string_view v);
  void CanvasAnimationTo(std::string_view v);
  vesk::Vector2 CalculateCanvasBestFitSize(vesk::Vector2 textureSize, vesk::Vector2 screenSize);
  bool PrepareCameraViewPort(vesk::Vector2 origTextureSize, vesk::Vector2 screenSize);
  std::optional<CanvasMath::CanvasTransform> CalculateCanvasTransform(
      vesk::Vector2 canvasCurrentSize, vesk::Vector2 canvasCurrentOffset, float canvasCurrentScale,
      vesk::Vector2 canvasOrigSize, vesk::Vector2 screenSize, float canvasDeltaOffsetX, float canvasDeltaOffsetY,
      vesk::Vector2 canvasCenterPoint, float canvasDeltaScale, float minScale, float maxScale, bool limitTranform);
  void UpdateCanvasTranform(vesk::Vector2 canvasSize, vesk::Vector2 canvasOffset, float canvasScale,
                            vesk::Vector2 screenSize, bool isNeedUpdateBrushScale, bool excuteFromAnimation);
  void UpdateCanvasTranform(const CanvasMath::CanvasTransform& transform, vesk::Vector2 screenSize,
                            bool isNeedUpdateBrushScale, bool excuteFromAnimation);
  void UpdateTavoEditCameraViewPort(vesk::Vector2 targetTextureSize, vesk::Vector2 canvasOffset, float scale,
                                    float during, Common::Ease ease);
  void ReUpdateTavoEditCameraViewPort();
  vesk::Vector2 ScreenCoordsPointToNormalizedCanvasCoordsPoint(vesk::Vector2 screenCoordsPoint,
                                                               bool isNormalizedPoint);
  // One step of the canvas animation (frame update).
  void AdvanceCanvasAnimation();
  // The canvas fields as the canvas arithmetic reads them.
  CanvasMath::CanvasView CanvasViewState() const;

 private:
  vesk::Task UpdateCanvasTranformTask(vesk::Vector2 canvasSize, vesk::Vector2 canvasOffset, float canvasScale,
                                      vesk::Vector2 screenSize, bool isNeedUpdateBrushScale,
                                      bool excuteFromAnimation);
  vesk::Task ViewPortAnimationToTask(vesk::Vector2 targetTextureSize, float during, Common::Ease ease);
  // Logs the offset that a canvas move was held to ("位移限制：x,y") and hands the move on.
  std::optional<CanvasMath::CanvasTransform> LoggedCanvasTarget(std::optional<CanvasMath::CanvasTransform> target);
  // Restarts the canvas animation (the previous one ends without its completion).
  void StartCanvasAnimation(vesk::Vector4 startState, const CanvasMath::CanvasTransform& target, float duration,
                            Common::Ease ease, std::function<void()> onComplete);

 public:

  // ---------------------------------------------------------------------------------------
  // Gestures and touch routing

  void OnCanvasScaleTransformWithTouchChange(std::string_view value);
  void SetBrushSize(std::string_view brushInfo);
  void InitializeGestureRecognizer();
  void SetGestureRecognizersEnabled(bool gestureEnabled);
  void GestureRecognizerCleanup();
  void OnGestureStateChanged(vesk::GestureRecognizer& gestureRecognizer, GestureType gestureType);
  bool GestureIsValid(vesk::GestureRecognizer& r);
  bool UpdateCurrentTouchPosition(vesk::GestureRecognizer& activeGestureRecognizer);
  bool IsAllGestureRecognizerEnded();
  void CheckCanvasTranformAutomatically();
  void AutoResetToDefault();
  void UpdateBrushSizeWithCurrentViewPortScaleIfNeeded();
  void InitializeBasicBrush();
  void BasicBrushCleanup(bool fullyCleanup);

 private:
  // Stops a running canvas animation without its completion; the lock that a viewport or
  // canvas animation holds on the gestures is lifted with it.
  void CancelCanvasAnimation();
  // Animates the canvas back inside its limits, towards `wantedScale`, about the pinch focus.
  void SpringBack(float wantedScale);
  // Tells the component about the touch phase of a gesture event.
  void ReportGestureTouchPhase(vesk::GestureRecognizer& r);
  // The recognizer whose event GestureIsValid saw last: repeats are judged per recognizer.
  const vesk::GestureRecognizer* lastGestureRecognizer_ = nullptr;

 public:

  // ---------------------------------------------------------------------------------------
  // Magnifier

  void RequestMagnifierTexture(std::string_view magnifierInfo);
  void UpdateMagnifierRenderCameraFocusPoint(std::string_view v);
  void UpdateMagnifierRenderCameraIfNeeded(vesk::Vector2 focusPoint);
  vesk::Task ExcuteTavoMagnifierTexturePrepared();
  vesk::Task ExcuteTavoMagnifierChangedAndroid();
  // Where the magnifier camera stands to look at a screen point (pixels from the bottom
  // left): the on-screen world has its origin at the screen centre.
  vesk::Vector2 MagnifierFocusFromScreenPoint(vesk::Vector2 screenPoint) const;
  // Largest side of the magnifier's target, in pixels.
  static constexpr int kMaxMagnifierTextureSide = 4096;

  // ---------------------------------------------------------------------------------------
  // Main edit history

  void InitializeStep();
  void MainMoveNext();
  void MainMovePrevious();
  void RequestMainStepDetailInfo();
  vesk::Task SaveFileToStep(bool isReportToNative);
  vesk::Task ResumeToFile(EditMainStepInfo info);
  void ReportEditMainStepManagerState(bool isCanPrevious, bool isCanNext);
  // What RequestMainStepDetailInfo hands on: "Channel,path" of each entry before the
  // current one, joined by "|"; empty without a history.
  std::string MainStepDetail() const;
  // The history folder: the persistent data folder + "/editMain_history/".
  static std::string MainHistoryFolder();

  // ---------------------------------------------------------------------------------------
  // Final output and original preview

  void RequestFinalRenderedTexture(std::string_view value);
  void ShowOriginalTexture(std::string_view str);
  vesk::Task ShowOriginalTextureTask(bool isShow);
  // Reports the final picture of request `serial` at the end of the frame, unless a later
  // request has replaced it.
  vesk::Task ReportForFinal(uint64_t serial);
  void ReportForFinalWithAndroid(vesk::RenderTexture* tex);
  bool NeedMakeScreenSizeTexture(const vesk::Texture& source) const;
  // A pooled render target (hand it back with RenderTexture::ReleaseTemporary).
  vesk::RenderTexture* MakeScreenSizeTextureFromSource(vesk::Texture& source);

  // ---------------------------------------------------------------------------------------
  // Edit components and switching

  VeskEditComponentMode CurrentEditMode() const { return components_.mode(); }
  // Releases the active component when the mode changes.
  void SetCurrentEditMode(VeskEditComponentMode v);
  void ChangedToEditComponent(VeskEditComponentMode mode);
  void ChangeEditComponentMode(VeskEditComponentMode tEditMode, vesk::RenderTexture* targetTexture,
                               std::function<void(vesk::Material*)> completed);
  void InitializeEditComponentLoader();
  void EditComponetLoaderCleanup();
  // The loaded component and what it offers, for reading.
  const Components::EditComponentHost& componentHost() const { return components_; }

  // ---------------------------------------------------------------------------------------
  // Component messages: undo and redo, ID photo, brushes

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
  // Scene set-up (EditSceneBuilder)

  // Takes ownership of the materials and meshes the scene references.
  void AdoptSceneAssets(std::unique_ptr<EditSceneAssets> assets);

 protected:
  void Update() override;

 private:
  std::unique_ptr<EditSceneAssets> sceneAssets_;
  // Serial of the latest final render request; a report of an older one does nothing.
  uint64_t finalRenderSerial_ = 0;
  // The active edit component, and the messages that go to it.
  Components::EditComponentHost components_;
  Components::ComponentMessages componentMessages_;
};

}  // namespace VeskEditEngine::Message
