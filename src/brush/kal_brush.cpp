#include "brush/kal_brush.h"

#include <cmath>
#include <string>

#include "brush/stroke_curve.h"
#include "edit_scene/approximately.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/material.h"
#include "platform/graphics/material_property_block.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/frame_time.h"
#include "platform/runtime/task_scheduler.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace VeskEditEngine::Brush {
namespace {

constexpr int kBegan = 0, kEnded = 3;

// Touches this far outside the target are no stroke: they would only make the stamp loop
// walk a very long way to find nothing valid.
constexpr float kFarOutside = 1.0f;

std::string CameraText(const vesk::Camera* camera) {
  return camera ? camera->sceneObject().name() + " (Camera)" : "null";
}

}  // namespace

KalBrush::KalBrush()
    : _paintMaterialPropertyBlock(std::make_unique<vesk::MaterialPropertyBlock>()),
      _paintCommandBuffer(std::make_unique<vesk::CommandBuffer>(kCommandBufferName)) {}

KalBrush::~KalBrush() {
  lifetime_.reset();
  SetCommandBufferDependencyCamera(nullptr);
}

// ---------------------------------------------------------------------------------------
// Camera and command list

void KalBrush::SetCommandBufferDependencyCamera(vesk::Camera* camera) {
  if (_dependencyCamera.get() == camera && !_dependencyCamera.stale()) return;
  if (vesk::Camera* old = _dependencyCamera.get()) {
    old->RemoveCommandBuffer(vesk::CameraEvent::AfterEverything, _paintCommandBuffer.get());
  }
  EmptyCommandList();
  _dependencyCamera = camera;
  if (camera) camera->AddCommandBuffer(vesk::CameraEvent::AfterEverything, _paintCommandBuffer.get());
}

vesk::Vector2 KalBrush::CommandBufferDependencyCameraViewPort() const {
  const vesk::Camera* camera = _dependencyCamera.get();
  if (camera == nullptr) return {};
  const float size = camera->orthographicSize;
  return {2 * size * camera->effectiveAspect(), 2 * size};
}

void KalBrush::EmptyCommandList() {
  _paintMaterialPropertyBlock->Clear();
  ClearRecordedStamps();
}

void KalBrush::ClearRecordedStamps() {
  _paintCommandBuffer->Clear();
  batches_.Reset();
  recordedTarget_ = nullptr;
}

void KalBrush::ScheduleCleanupAtNextFrame() {
  const std::weak_ptr<char> alive = lifetime_;
  vesk::StartTask("KalBrush.Cleanup", [](KalBrush* brush, std::weak_ptr<char> alive) -> vesk::Task {
    co_await vesk::WaitForNextFrame{};
    if (alive.expired()) co_return;
    // Host messages of this frame run before this point and may already have recorded
    // new stamps, which the camera has not drawn yet: those stay.
    if (!brush->_paintCommandBuffer->empty() && brush->recordedFrame_ < vesk::Time::frameCount()) {
      brush->EmptyCommandList();
    }
  }(this, alive));
}

// ---------------------------------------------------------------------------------------
// Set-up

void KalBrush::UpdateBrush() {
  if (PainterTargetTexture == nullptr || !enabled()) {
    _targetTextureSize = {};
    brushConfig_.reset();
    SetCommandBufferDependencyCamera(nullptr);
    return;
  }
  _targetTextureSize = {float(PainterTargetTexture->width()), float(PainterTargetTexture->height())};
  UpdateBrushConfigIfNeeded();
  if (AutomaticallyPrepareBrushCommandBuffer) {
    vesk::SceneObject* tagged = sceneObject().scene().FindWithTag(DependencyCameraTag);
    SetCommandBufferDependencyCamera(tagged ? tagged->GetComponent<vesk::Camera>() : nullptr);
  }
  VeskLogger::Log("笔刷初始化成功！！");
}

void KalBrush::UpdateBrushConfigIfNeeded() {
  const vesk::Texture* stamp = PainterMaterial ? PainterMaterial->mainTexture() : nullptr;
  // Square stamps: the image width on both sides.
  const float side = stamp ? float(stamp->width()) : 2.0f;
  const vesk::Vector2 sprite{side, side};
  const float size = BrushSizeNormalized * BrushSizeRatio;
  if (brushConfig_ && brushConfig_->BrushSizeNormalized == size && brushConfig_->SpriteSizeOrg == sprite) {
    VeskLogger::Log("设置的笔刷，大小已经计算过了");
    return;
  }
  brushConfig_.emplace(_targetTextureSize.x, _targetTextureSize.y, sprite.x, sprite.y, size, PaintIntervalRatio,
                       BrushDisplaySizeRatio, BrushSizeCalculateMode, EnableEdgeDetect);
}

void KalBrush::Cleanup() {
  EnableRotate = EnableRandomRotate = AutoAdjustPaintInterval = EnableSmoothPoint = false;
  BrushDisplaySizeRatio = BrushSizeRatio = 1;
  BrushSizeCalculateMode = KalBrushSizeCalculateMode::Auto;
  brushConfig_.reset();
  _paintMaterialPropertyBlock->Clear();
  cachedPreviewPoints.clear();
  SetCommandBufferDependencyCamera(nullptr);
  batches_.Release();
}

// ---------------------------------------------------------------------------------------
// Geometry

bool KalBrush::DrawPointIsValid(vesk::Vector2 p) const {
  if (!brushConfig_) return false;
  const vesk::Vector4& r = brushConfig_->ValidPaintPointRange;
  return r.x <= p.x && p.x <= r.z && r.y <= p.y && p.y <= r.w;
}

float KalBrush::CalcAngle(vesk::Vector2 cur, vesk::Vector2 last) const { return StrokeCurve::CalcAngle(cur, last); }

bool KalBrush::StampIfValid(vesk::Vector2 position, float angle) {
  if (!DrawPointIsValid(position)) return false;
  UpdateBrushConfigIfNeeded();
  UpdateMaterialParameterWithCurrentPositionIfNeeded(position, angle);
  PaintAtPoint(position, angle);
  return true;
}

int KalBrush::Paint(vesk::Vector2 currentPosition, int tp, bool firstNeedDraw) {
  if (!BrushDefaultMesh) {
    VeskLogger::LogError("笔刷配置错误，绘制mesh为空，跳过");
    return 0;
  }
  vesk::Camera* camera = _dependencyCamera.get();
  if (!enabled() || camera == nullptr) {
    VeskLogger::LogError(std::string("跳过11：") + (enabled() ? "True" : "False"));
    VeskLogger::LogError("跳过12：" + CameraText(camera));
    return 0;
  }
  const float x = currentPosition.x, y = currentPosition.y;
  if (!std::isfinite(x) || !std::isfinite(y) || x < -kFarOutside || x > 1 + kFarOutside || y < -kFarOutside ||
      y > 1 + kFarOutside) {
    VeskLogger::LogError("KalBrush.Paint: touch position (" + std::to_string(x) + ", " + std::to_string(y) +
                         ") is not near the target; ignored");
    return 0;
  }
  realTo = {_targetTextureSize.x * x, _targetTextureSize.y * y};
  if (Common::Approximately(lastDrawPoint.x, realTo.x) && Common::Approximately(lastDrawPoint.y, realTo.y)) {
    // A touch that ends where the last stamp is still ends the stroke: the next press there
    // must start a new one.
    if (tp == kEnded) lastDrawPoint = {kInfinity, kInfinity};
    VeskLogger::LogError("跳过2");
    return 0;
  }
  if (tp == kBegan) {
    lastDrawPoint = realTo;
    isValidBurshPaint = false;
  }
  if (tp == kEnded) {
    VeskLogger::LogError("抬起事件不绘制！");
    lastDrawPoint = {kInfinity, kInfinity};
    return 0;
  }
  return EnableSmoothPoint ? PaintSmoothed(tp, firstNeedDraw) : PaintStraight(tp, firstNeedDraw);
}

int KalBrush::PaintStraight(int tp, bool firstNeedDraw) {
  if (!std::isfinite(lastDrawPoint.x) || !std::isfinite(lastDrawPoint.y)) {
    // A move without a press: this point starts the stroke.
    lastDrawPoint = realTo;
    isValidBurshPaint = false;
    return 0;
  }
  const vesk::Vector2 delta = realTo - lastDrawPoint;
  float dist = delta.magnitude();
  direction = dist > 0 ? delta / dist : vesk::Vector2{};
  const float perPaint = brushConfig_ ? brushConfig_->DistancePerPaint : 0;
  const float e = AutoAdjustPaintInterval ? std::max(std::min(dist, perPaint), 0.15f * perPaint)
                                          : std::max(1.0f, perPaint);
  const int s = std::max(5, int(e));
  float h = float(s);
  if (tp == kBegan && firstNeedDraw) {
    dist += float(s);
    h = 0;  // one stamp right on the touch point
  }
  int count = 0;
  bool computed = false;
  vesk::Vector2 last;
  for (; h < dist; h += float(s)) {
    // Measured from the same start each time, so rounding does not build up.
    last = lastDrawPoint + direction * h;
    computed = true;
    const float angle = EnableRotate ? CalcAngle(last, lastDrawPoint) : 0.0f;
    if (StampIfValid(last, angle)) {
      ++count;
      isValidBurshPaint = true;
    }
  }
  if (computed) lastDrawPoint = last;
  return count;
}

int KalBrush::PaintSmoothed(int tp, bool firstNeedDraw) {
  int count = 0;
  if (tp == kBegan) {
    cachedPreviewPoints.clear();
    if (firstNeedDraw) {
      cachedPreviewPoints.push_back(realTo);
      if (DrawPointIsValid(realTo)) {
        UpdateBrushConfigIfNeeded();
        UpdateMaterialParameterWithCurrentPositionIfNeeded(realTo, 0);
        count = 1;
        VeskLogger::LogError("按下事件不绘制！");
      }
    }
  }
  cachedPreviewPoints.push_back(realTo);
  if (cachedPreviewPoints.size() < 3) return count;

  const vesk::Vector2 p0 = cachedPreviewPoints[0], p1 = cachedPreviewPoints[1], p2 = cachedPreviewPoints[2];
  const StrokeCurve::Quadratic curve((p0 + p1) / 2, p1, (p1 + p2) / 2);
  const float total = curve.Length(1);
  const int k = int(std::max(1.0f, brushConfig_ ? brushConfig_->DistancePerPaint : 0.0f));
  const float steps = (curve.M1 - curve.M0).magnitude() / float(k);
  const int d = int(AutoAdjustPaintInterval ? std::ceil(steps) : std::floor(steps));
  if (d == 0) {
    // Too short for a stamp: the next point takes this one's place.
    cachedPreviewPoints.erase(cachedPreviewPoints.begin() + 2);
    return count;
  }
  for (int j = 1; j <= d; ++j) {
    const float t = float(j) / float(d);
    const float u = curve.InvertLength(t, float(int(total * t)));
    const vesk::Vector2 position = curve.At(u);
    float angle = 0;
    if (EnableRotate) {
      angle = EnableRandomRotate ? std::uniform_real_distribution<float>(0, 360)(random_)
                                 : CalcAngle(position, lastDrawPoint);
    }
    if (StampIfValid(position, angle)) {
      isValidBurshPaint = true;
      ++count;
    }
    lastDrawPoint = position;
  }
  cachedPreviewPoints = {p1, p2};
  return count;
}

// ---------------------------------------------------------------------------------------
// Stamps

void KalBrush::DrawPendingStamps() {
  vesk::Camera* camera = _dependencyCamera.get();
  if (camera == nullptr || _paintCommandBuffer->empty()) return;
  vesk::ActiveTargetScope keep(vesk::RenderTexture::active());
  _paintCommandBuffer->Execute(camera->projectionMatrix() * camera->worldToCameraMatrix(), camera->targetTexture());
  EmptyCommandList();
}

void KalBrush::BeginRecording() {
  // Stamps of an earlier frame have been drawn by now; the list starts afresh, and is
  // emptied again at the next frame so that the camera draws these stamps once.
  // The property block already holds the values of the stamp being recorded (brush
  // families set them just before): it stays.
  if (!_paintCommandBuffer->empty() && recordedFrame_ != vesk::Time::frameCount()) ClearRecordedStamps();
  if (_paintCommandBuffer->empty()) ScheduleCleanupAtNextFrame();
  // Switching the target also sets the viewport to the whole target.
  if (recordedTarget_ != PainterTargetTexture || _paintCommandBuffer->empty()) {
    _paintCommandBuffer->SetRenderTarget(PainterTargetTexture);
    recordedTarget_ = PainterTargetTexture;
  }
  recordedFrame_ = vesk::Time::frameCount();
}

void KalBrush::PaintAtPoint(vesk::Vector2 v, float angle) {
  vesk::Camera* camera = _dependencyCamera.get();
  if (camera == nullptr || !brushConfig_ || !BrushDefaultMesh) return;
  BeginRecording();
  const float W = _targetTextureSize.x, H = _targetTextureSize.y;
  const vesk::Vector2 view = CommandBufferDependencyCameraViewPort();
  const vesk::Vector2 g{view.x / W, view.y / H};  // world units per target pixel
  const vesk::Vector3 position = PrepareVertex({v.x - W / 2, v.y - H / 2, camera->farClipPlane / 2});
  const vesk::Vector2 q = brushConfig_->DrawQuadSize;
  // Sized and turned in target pixels, then scaled to world units: a stamp keeps its shape
  // even when the camera's view and the target differ in aspect.
  const vesk::Matrix4x4 matrix =
      vesk::Matrix4x4::Scale({g.x, g.y, 1}) *
      vesk::Matrix4x4::TRS(position, vesk::Quaternion::AroundZ(angle), {q.x, q.y, 1});
  batches_.Draw(*_paintCommandBuffer, *BrushDefaultMesh, matrix, PainterMaterial, shaderPass,
                _paintMaterialPropertyBlock.get());
}

}  // namespace VeskEditEngine::Brush
