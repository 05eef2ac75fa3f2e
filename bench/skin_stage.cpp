// The skin-smoothing blit and the face-optimisation mesh draw of the ID-photo pipeline, every
// strength on, at 1200 x 1600 and 3000 x 4000, each finished on the GPU and reported as a
// ratio to a plain full-target copy of the same picture, itself finished, measured in the
// same run. The face mask is set and the face's bounds cover about a sixth of the picture,
// as in an ID photo (face_area says how much). Outputs are checked after timing, so a fast
// wrong path fails. Goals: skin smoothing at most 4 copies, face optimisation at most 3.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "face_scenery.h"
#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "id_photo/id_photo_face_optimize.h"
#include "id_photo/id_photo_soft_skin.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/graphics/texture_2d.h"
#include "platform/scene/scene.h"

namespace {

using namespace vesk;
using VeskEditEngine::IDPhoto::IDPhotoFaceOptimize;
using VeskEditEngine::IDPhoto::IDPhotoSoftSkin;

using vesk::bench::Finished;

using Scenery = vesk::bench::FaceScenery;

void SetUpSoftSkin(Scenery& s, IDPhotoSoftSkin& stage) {
  stage.Prepare(&s.source, &s.bilateral, &s.blurred, 1.0f);
  stage.SetFaceMaskTexture(s.mask.get());
  stage.SetFaceRegion(IDPhotoSoftSkin::FaceRegion(s.mesh, s.w, s.h));
  for (const char* p : {"_LinerOpacity", "_SkinWhite", "_Shapen", "_ColorSkinAdjust", "_SkinTemperature"}) {
    stage.SetSoftSkinValue(p, 0.8f);
  }
}

void SetUpFaceOptimize(Scenery& s, IDPhotoFaceOptimize& stage) {
  stage.Prepare(&s.blurred, &s.bilateral, &s.mesh, {}, 500);
  stage.SetFaceMaskTexture(s.mask.get());
  for (const auto p : IDPhotoFaceOptimize::kStrengthProperties) stage.SetFaceOptimizeParames(p, 0.8f);
}

void BM_SkinStages(benchmark::State& state) {
  auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  {
    // The canonical layout at 90 % of the width puts the face's bounds on about 15 % of it.
    Scenery s(int(state.range(0)), int(state.range(1)), 0.9f);
    IDPhotoSoftSkin softSkin;
    IDPhotoFaceOptimize optimize;
    SetUpSoftSkin(s, softSkin);
    SetUpFaceOptimize(s, optimize);
    CommandBuffer softSkinList, optimizeList;
    softSkin.Repaint(softSkinList, &s.source, &s.output);
    optimize.Repaint(optimizeList, &s.input, &s.source);
    s.camera->AddCommandBuffer(CameraEvent::AfterEverything, &optimizeList);

    auto copy = [&] { Graphics::Blit(&s.source, &s.input); };
    auto smooth = [&] { Graphics::ExecuteCommandBuffer(softSkinList); };
    auto faceOptimize = [&] { s.camera->Render(); };
    for (int i = 0; i < 2; ++i) copy(), smooth(), faceOptimize();  // warm up: compile, allocate
    Graphics::Finish();

    double copySeconds = 0, smoothSeconds = 0, optimizeSeconds = 0;
    for (auto _ : state) {
      const double c = Finished(copy), a = Finished(smooth), b = Finished(faceOptimize);
      copySeconds += c, smoothSeconds += a, optimizeSeconds += b;
      state.SetIterationTime(a + b);
    }
    state.counters["soft_skin_to_copy"] = smoothSeconds / copySeconds;
    state.counters["face_optimize_to_copy"] = optimizeSeconds / copySeconds;
    state.counters["both_to_copy"] = (smoothSeconds + optimizeSeconds) / copySeconds;
    const Rect face = IDPhotoSoftSkin::FaceRegion(s.mesh, s.w, s.h);
    state.counters["face_area"] = face.width * face.height;

    // A fast wrong path fails: the skin must have changed in the face and nowhere else.
    const auto before = vesk::bench::ReadBack(s.source), after = vesk::bench::ReadBack(s.output);
    // Skin pixels changed inside the face's bounds, nothing beyond them (and the reach of
    // the coarse mask around them).
    const Rect near{face.x - 0.02f, face.y - 0.02f, face.width + 0.04f, face.height + 0.04f};
    const auto a = before->GetPixels32(), b = after->GetPixels32();
    size_t inside = 0, changedInside = 0, changedOutside = 0;
    for (int y = 0; y < s.h; ++y) {
      for (int x = 0; x < s.w; ++x) {
        const size_t i = size_t(y) * s.w + x;
        const bool in = face.Contains({(x + 0.5f) / s.w, (y + 0.5f) / s.h});
        const bool changed = !(a[i] == b[i]);
        inside += in, changedInside += in && changed;
        changedOutside += changed && !near.Contains({(x + 0.5f) / s.w, (y + 0.5f) / s.h});
      }
    }
    if (changedInside < inside / 10 || changedOutside != 0) state.SkipWithError("skin smoothing output is wrong");
    s.camera->RemoveAllCommandBuffers();
  }
}
BENCHMARK(BM_SkinStages)->Args({1200, 1600})->Args({3000, 4000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
