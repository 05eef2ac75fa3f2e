// One frame of a canvas animation, the math only: advance the animation state, turn its
// value back into a canvas transform and compute the quads' texture offset and tiling.
// Reported in ns per frame and as a ratio to evaluating the easing curve alone, measured
// in the same run, interleaved batch by batch. The frame's result is checked before
// timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "edit_scene/animation_state.h"
#include "edit_scene/canvas_math.h"
#include "edit_scene/canvas_targets.h"

namespace {

namespace Common = VeskEditEngine::Common;
namespace CanvasMath = VeskEditEngine::Message::CanvasMath;
using Clock = std::chrono::steady_clock;
using vesk::Vector2;
using vesk::Vector4;

const Vector2 kScreen{1080, 1920};
const Vector2 kCanvas{1080, 810};
constexpr int kFramesPerAnimation = 19;  // 18 frames of 16 ms stay inside the 0.3 s animation
constexpr double kFrameSeconds = 0.016;

Common::AnimationState<Vector4> ZoomAnimation() {
  Common::AnimationState<Vector4> a;
  a.Enable = true;
  a.Duration = 0.3f;
  a.EasingFunction = Common::GetEasingFunction(Common::Ease::OutCubic);
  a.StartState = CanvasMath::CanvasAnimationValue(kCanvas, {0, 0});
  a.EndState = CanvasMath::CanvasAnimationValue(kCanvas * 2, {300, -100});
  return a;
}

// The texture offset and tiling that the frame at `now` shows, summed into one number.
float Frame(Common::AnimationState<Vector4>& animation, double now) {
  const std::optional<Vector4> value = animation.Advance(now);
  if (!value) return 0;
  const auto transform = CanvasMath::CanvasTransformFromAnimationValue(*value, kCanvas);
  if (!transform) return 0;
  const auto texture = CanvasMath::CalculateCanvasTextureTransform(transform->size, transform->offset, kScreen);
  if (!texture) return 0;
  return texture->offset.x + texture->offset.y + texture->tiling.x + texture->tiling.y + transform->scale;
}

bool FrameIsRight() {
  Common::AnimationState<Vector4> a = ZoomAnimation();
  // Half way OutCubic has covered 87.5%: scale 1.875, offset (262.5, -87.5).
  const float scale = 1.875f;
  const Vector2 size = kCanvas * scale, offset{262.5f, -87.5f};
  const float expected = ((size.x - kScreen.x) / size.x * 0.5f - offset.x / size.x) +
                         ((size.y - kScreen.y) / size.y * 0.5f - offset.y / size.y) + kScreen.x / size.x +
                         kScreen.y / size.y + scale;
  return std::abs(Frame(a, 0.15) - expected) < 1e-4f && a.Enable;
}

double nanoseconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::nano>(b - a).count();
}

void BM_CanvasAnimationFrame(benchmark::State& state) {
  if (!FrameIsRight()) {
    state.SkipWithError("the animated canvas frame computes the wrong transform");
    return;
  }
  Common::AnimationState<Vector4> animation = ZoomAnimation();
  const Common::EasingFunction ease = animation.EasingFunction;
  constexpr int kBatch = 256;
  double frameNs = 0, easeNs = 0;
  int64_t frames = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      benchmark::DoNotOptimize(Frame(animation, (i % kFramesPerAnimation) * kFrameSeconds));
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kBatch; ++i) {
      benchmark::DoNotOptimize(ease(static_cast<float>((i % kFramesPerAnimation) * kFrameSeconds / 0.3)));
    }
    const auto t2 = Clock::now();
    frameNs += nanoseconds(t0, t1);
    easeNs += nanoseconds(t1, t2);
    frames += kBatch;
    state.SetIterationTime(nanoseconds(t0, t1) * 1e-9);
  }
  state.counters["ns_per_frame"] = frameNs / double(frames);
  state.counters["ease_ns_per_frame"] = easeNs / double(frames);
  state.counters["ratio_vs_ease"] = frameNs / easeNs;
  state.SetItemsProcessed(frames);
}
BENCHMARK(BM_CanvasAnimationFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
