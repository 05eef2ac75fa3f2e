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
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Seconds of one call, finished on the GPU.
template <class F>
double Finished(F&& f) {
  const auto start = Clock::now();
  f();
  Graphics::Finish();
  return Seconds(start, Clock::now());
}

// Everything the two stages read, for a w x h picture whose face is the canonical layout
// stretched over the picture's middle.
struct Scenery {
  int w, h;
  RenderTexture source, output, input, bilateral, blurred, view;
  std::unique_ptr<Texture2D> mask;
  Mesh mesh;
  Scene scene;
  Camera* camera = nullptr;

  Scenery(int width, int height)
      : w(width), h(height), source(w, h), output(w, h), input(w, h), bilateral(400, h * 400 / w),
        blurred(400, h * 400 / w), view(w, h) {
    Texture2D picture(w, h);
    auto bytes = picture.GetRawTextureData();
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint8_t noise = static_cast<uint8_t>(((i / 4) * 2654435761u) >> 27);
      bytes[i] = 200 + noise, bytes[i + 1] = 150 + noise, bytes[i + 2] = 120 + noise, bytes[i + 3] = 255;
    }
    picture.Apply();
    Graphics::Blit(&picture, &source);
    Graphics::Blit(&source, &bilateral);
    Graphics::Blit(&source, &blurred);

    // The canonical layout at 90 % of the picture's width, in its middle; the mask images
    // are drawn in along it, three panels side by side.
    const float face = 0.9f * float(w);
    std::vector<Vector3> vertices;
    for (const Vector2 uv : VeskEditEngine::FaceMeshUVs()) vertices.push_back({(uv.x - 0.5f) * face, (uv.y - 0.5f) * face, 0});
    mesh.SetVertices(vertices);
    const auto uvs = VeskEditEngine::FaceMeshUVs();
    mesh.SetUVs(0, std::vector<Vector2>(uvs.begin(), uvs.end()));
    const auto triangles = VeskEditEngine::FaceMeshTriangles();
    mesh.SetTriangles(std::vector<int>(triangles.begin(), triangles.end()));
    const auto size = VeskEditEngine::ComputeFaceMaskSize({w, h});
    mask = std::make_unique<Texture2D>(size.width(), size.height);
    for (int i = 0; i < 3; ++i) {
      const auto image = VeskEditEngine::LoadFaceMaskImage(i);
      if (!image) continue;
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.panelWidth; ++x) {
          const float u = 0.5f + ((x + 0.5f) / size.panelWidth - 0.5f) * w / face;
          const float v = 0.5f + ((y + 0.5f) / size.height - 0.5f) * h / face;
          const int ix = std::clamp(int(u * image->width), 0, image->width - 1);
          const int iy = std::clamp(int(v * image->height), 0, image->height - 1);
          const uint8_t* p = image->pixel(ix, iy);
          mask->SetPixel(i * size.panelWidth + x, y, {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1});
        }
      }
    }
    mask->Apply();

    camera = &SceneObject::Create(scene, "camera").AddComponent<Camera>();
    camera->orthographicSize = h * 0.5f;
    camera->clearFlags = CameraClearFlags::Nothing;  // only the stage's draw is timed
    camera->SetTargetTexture(&view);
  }
};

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
    Scenery s(int(state.range(0)), int(state.range(1)));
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
    Texture2D before(s.w, s.h), after(s.w, s.h);
    RenderTexture::SetActive(&s.source);
    before.ReadPixels({0, 0, float(s.w), float(s.h)}, 0, 0);
    RenderTexture::SetActive(&s.output);
    after.ReadPixels({0, 0, float(s.w), float(s.h)}, 0, 0);
    RenderTexture::SetActive(nullptr);
    // Skin pixels changed inside the face's bounds, nothing beyond them (and the reach of
    // the coarse mask around them).
    const Rect near{face.x - 0.02f, face.y - 0.02f, face.width + 0.04f, face.height + 0.04f};
    const auto a = before.GetPixels32(), b = after.GetPixels32();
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
