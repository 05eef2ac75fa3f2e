// The face-reshaping warp (picture and person mask of one size, as the ID-photo chain
// records it: the mesh over the face and the plain surround, both images drawn in one
// pass into two targets) at 1200 x 1600 and 3000 x 4000, finished on the GPU, as a ratio
// to one full-target copy of the same picture measured in the same run (goal: at most 2
// copies); the same with a mask of a quarter of the picture's pixels (drawn on its own);
// the stage with every setting at 0 (it copies both images); and the picture's warp alone
// against a CPU warp of the same field, single-threaded and on all of OpenCV's threads
// (goal: the GPU at least 20 times faster at 3000 x 4000). The face is the sample
// portrait's, scaled with the picture. Outputs are checked after timing, so a fast wrong
// path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "face_model/test_data.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "face_scenery.h"
#include "platform/gl/egl_context.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/graphics/vertex_capture.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"
#include "reshaping/id_photo_deformation.h"

namespace {

using namespace vesk;
using VeskEditEngine::IDPhoto::IDPhotoDeformation;
using Clock = std::chrono::steady_clock;
using vesk::bench::Finished;

VeskEditEngine::VeskFaceFeature SampleFace(int w, int h) {
  // The sample's face keeps its size relative to the picture's width.
  VeskEditEngine::VeskFaceFeature face;
  for (size_t i = 0; i < 106; ++i) {
    const float x = VeskEditEngine::kEditorLandmarkSample[2 * i], y = VeskEditEngine::kEditorLandmarkSample[2 * i + 1];
    face.OrgPoints.push_back({(x - 0.5f) * w, (y - 0.5f) * w + 0.1f * h});
  }
  return face;
}

// The CPU warp of the same field: the picture copied, then, inside the warped mesh's
// bounds only (the rest is that copy), the backward map rasterised from the warped
// triangles (each output pixel gets the picture position it shows, interpolated in its
// triangle, the identity outside the mesh) and OpenCV's bilinear remap through it. Row
// bands run on OpenCV's threads (`threads` of them; 1 is a single-threaded peer).
struct CpuWarp {
  std::vector<Vector2> rest, warped;  // picture pixels, from the lower left
  std::vector<int> triangles;

  void operator()(const cv::Mat& picture, cv::Mat& out, int threads) const {
    cv::setNumThreads(threads);
    picture.copyTo(out);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    for (const Vector2& p : warped) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    const cv::Rect box = cv::Rect(int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1 - x0)) + 1,
                                  int(std::ceil(y1 - y0)) + 1) & cv::Rect(0, 0, picture.cols, picture.rows);
    cv::Mat mapX(box.size(), CV_32F), mapY(box.size(), CV_32F);
    cv::parallel_for_(cv::Range(0, box.height), [&](const cv::Range& rows) { Rasterise(box, rows, mapX, mapY); });
    cv::Mat region = out(box);
    cv::remap(picture, region, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  }

  void Rasterise(const cv::Rect& box, const cv::Range& rows, cv::Mat& mapX, cv::Mat& mapY) const {
    for (int y = rows.start; y < rows.end; ++y) {
      float* mx = mapX.ptr<float>(y);
      float* my = mapY.ptr<float>(y);
      for (int x = 0; x < box.width; ++x) mx[x] = float(box.x + x), my[x] = float(box.y + y);
    }
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
      const Vector2 a = warped[size_t(triangles[t])], b = warped[size_t(triangles[t + 1])], c = warped[size_t(triangles[t + 2])];
      const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if (std::abs(det) < 1e-6f) continue;
      const int ya = std::max(rows.start, int(std::floor(std::min({a.y, b.y, c.y}))) - box.y);
      const int yb = std::min(rows.end - 1, int(std::ceil(std::max({a.y, b.y, c.y}))) - box.y);
      if (ya > yb) continue;
      const int xa = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))) - box.x);
      const int xb = std::min(box.width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))) - box.x);
      const Vector2 ra = rest[size_t(triangles[t])], rb = rest[size_t(triangles[t + 1])], rc = rest[size_t(triangles[t + 2])];
      for (int y = ya; y <= yb; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        const float py = float(box.y + y) + 0.5f;
        for (int x = xa; x <= xb; ++x) {
          const float px = float(box.x + x) + 0.5f;
          const float u = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / det;
          const float v = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / det;
          const float w = 1 - u - v;
          if (u < 0 || v < 0 || w < 0) continue;
          mx[x] = ra.x * u + rb.x * v + rc.x * w - 0.5f;
          my[x] = ra.y * u + rb.y * v + rc.y * w - 0.5f;
        }
      }
    }
  }
};

void BM_ReshapeWarp(benchmark::State& state) {
  // One context for both sizes: pooled temporaries outlive a single run.
  static auto context = gl::EglContext::CreateSurfaceless();
  if (!context) {
    state.SkipWithError("no GL context");
    return;
  }
  const int w = int(state.range(0)), h = int(state.range(1));
  {
    Texture2D picture(w, h);
    bench::FillSkinWithNoise(picture);
    RenderTexture source(w, h), input(w, h), output(w, h), maskIn(w, h), maskOut(w, h), view(w, h);
    Graphics::Blit(&picture, &source);
    Graphics::Blit(&picture, &maskIn);

    VeskEditEngine::Common::TavoResourceAutoCachedLoader<std::shared_ptr<Texture2D>> loader;
    const auto m1 = loader.LoadResource("Common/Textures/Mask/deforamtionMask_1");
    const auto m2 = loader.LoadResource("Common/Textures/Mask/deforamtionMask_2");
    const auto m3 = loader.LoadResource("Common/Textures/Mask/deforamtionMask_3");
    Scene scene;
    SceneObject& holder = SceneObject::Create(scene, "stage");
    IDPhotoDeformation& stage = holder.AddComponent<IDPhotoDeformation>();
    stage.Prepare({float(w), float(h)}, SampleFace(w, h), nullptr, m1.get(), m2.get(), m3.get());
    if (!stage.warps()) {
      state.SkipWithError("the stage does not warp this face");
      return;
    }
    for (const char* name : {"xiaolian", "yandaxiao", "shoubiyi", "zuidaxiao", "face_type_nvshen"}) {
      stage.SetDeformationValue(name, 0.8f);
    }
    Camera& camera = SceneObject::Create(scene, "camera").AddComponent<Camera>();
    camera.orthographicSize = h * 0.5f;
    camera.clearFlags = CameraClearFlags::Nothing;
    camera.SetTargetTexture(&view);
    // The stage as the chain records it (picture and mask), and the picture's warp alone.
    CommandBuffer stageList, pictureList;
    stage.RecordWarp(stageList, &input, &output, &maskIn, &maskOut);
    stage.RecordWarp(pictureList, &input, &output, nullptr, nullptr);
    const auto render = [&](CommandBuffer& list) {
      camera.AddCommandBuffer(CameraEvent::AfterEverything, &list);
      camera.Render();
      camera.RemoveAllCommandBuffers();
    };

    auto copy = [&] { Graphics::Blit(&source, &input); };
    auto warp = [&] { render(stageList); };
    auto pictureWarp = [&] { render(pictureList); };
    for (int i = 0; i < 2; ++i) copy(), warp(), pictureWarp();
    Graphics::Finish();

    double copySeconds = 0, warpSeconds = 0, pictureSeconds = 0;
    for (auto _ : state) {
      const double c = Finished(copy), a = Finished(warp);
      pictureSeconds += Finished(pictureWarp);
      copySeconds += c, warpSeconds += a;
      state.SetIterationTime(a);
    }
    state.counters["warp_to_copy"] = warpSeconds / copySeconds;
    pictureSeconds /= double(state.iterations());

    // Both images warped in one pass must be what the picture's warp alone draws (the mask
    // is the same picture here).
    Texture2D together(w, h), maskTogether(w, h);
    warp();
    RenderTexture::SetActive(&output);
    together.ReadPixels({0, 0, float(w), float(h)}, 0, 0);
    RenderTexture::SetActive(&maskOut);
    maskTogether.ReadPixels({0, 0, float(w), float(h)}, 0, 0);
    RenderTexture::SetActive(nullptr);

    // The CPU peer needs the warped vertices: read back from the real vertex stage (281 of
    // them, nothing against rasterising millions of pixels, so not part of its time).
    auto* component = stage.currentDeformationChildComponent.get();
    VertexCapture capture;
    const Matrix4x4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    CpuWarp cpu;
    for (const Vector3& v : component->DeformationMesh()->vertices()) cpu.rest.push_back({(v.x + 0.5f) * w, (v.y + 0.5f) * h});
    for (const Vector4& p : capture.Positions(*component->DeformationMesh(), *component->DeformationMaterial(),
                                              stage.drawMeshMatrix, vp)) {
      cpu.warped.push_back({(p.x / p.w + 1) * 0.5f * w, (p.y / p.w + 1) * 0.5f * h});
    }
    cpu.triangles = component->DeformationMesh()->triangles();
    if (cpu.warped.size() != cpu.rest.size()) {
      state.SkipWithError("no warped vertices read back");
      return;
    }
    const cv::Mat cpuPicture(h, w, CV_8UC4, picture.GetRawTextureData().data());
    cv::Mat cpuOut;
    const int threads = cv::getNumberOfCPUs();
    const auto cpuSeconds = [&](int n) {
      constexpr int kRuns = 3;
      const auto start = Clock::now();
      for (int i = 0; i < kRuns; ++i) cpu(cpuPicture, cpuOut, n);
      return std::chrono::duration<double>(Clock::now() - start).count() / kRuns;
    };
    state.counters["cpu_1_thread_to_gpu"] = cpuSeconds(1) / pictureSeconds;
    const double cpuThreads = cpuSeconds(threads);
    state.counters["cpu_threads_to_gpu"] = cpuThreads / pictureSeconds;
    state.counters["gpu_to_cpu_threads"] = pictureSeconds / cpuThreads;
    state.counters["cpu_threads"] = threads;
    cv::setNumThreads(-1);

    // A fast wrong path fails: the face has moved, the corner has not, and the CPU peer
    // drew the same picture.
    pictureWarp();
    Texture2D before(w, h), after(w, h);
    RenderTexture::SetActive(&source);
    before.ReadPixels({0, 0, float(w), float(h)}, 0, 0);
    RenderTexture::SetActive(&output);
    after.ReadPixels({0, 0, float(w), float(h)}, 0, 0);
    RenderTexture::SetActive(nullptr);
    int moved = 0;
    const Vector2 eye = stage.currentDeformationChildComponent->P44;
    for (int dy = -20; dy <= 20; ++dy) {
      for (int dx = -60; dx <= 60; ++dx) {
        const int x = std::clamp(int(eye.x) + dx * w / 1200, 0, w - 1), y = std::clamp(int(eye.y) + dy * w / 1200, 0, h - 1);
        moved += !(after.GetPixel(x, y) == before.GetPixel(x, y));
      }
    }
    const cv::Mat gpuOut(h, w, CV_8UC4, after.GetRawTextureData().data());
    const auto differingFrom = [&](const cv::Mat& other, int tolerance) {
      cv::Mat difference;
      cv::absdiff(gpuOut, other, difference);
      return cv::countNonZero(difference.reshape(1) > tolerance);
    };
    const int differing = differingFrom(cpuOut, 24);
    const int differingTogether = differingFrom(cv::Mat(h, w, CV_8UC4, together.GetRawTextureData().data()), 1) +
                                  differingFrom(cv::Mat(h, w, CV_8UC4, maskTogether.GetRawTextureData().data()), 1);
    if (moved < 50 || !(after.GetPixel(1, 1) == before.GetPixel(1, 1))) state.SkipWithError("the warp's output is wrong");
    else if (differing > w * h / 200) state.SkipWithError("the CPU peer's picture differs from the GPU's");
    else if (differingTogether > 0) state.SkipWithError("picture and mask warped together differ from the picture's warp");
    state.counters["cpu_gpu_differing_pixels"] = differing;

    // A person mask of half the picture's width and height cannot share the picture's pass:
    // it is drawn on its own.
    RenderTexture smallMaskIn(w / 2, h / 2), smallMaskOut(w / 2, h / 2);
    Graphics::Blit(&picture, &smallMaskIn);
    CommandBuffer apartList;
    stage.RecordWarp(apartList, &input, &output, &smallMaskIn, &smallMaskOut);
    double apartSeconds = 0, apartCopySeconds = 0;
    render(apartList);
    for (int i = 0; i < 5; ++i) apartCopySeconds += Finished(copy), apartSeconds += Finished([&] { render(apartList); });
    state.counters["small_mask_to_copy"] = apartSeconds / apartCopySeconds;

    // Every setting at 0: the stage copies both images, without a shader.
    CommandBuffer idleList;
    stage.Reset();
    stage.RecordWarp(idleList, &input, &output, &maskIn, &maskOut);
    double idleSeconds = 0, idleCopySeconds = 0;
    render(idleList);
    for (int i = 0; i < 5; ++i) idleCopySeconds += Finished(copy), idleSeconds += Finished([&] { render(idleList); });
    state.counters["idle_to_copy"] = idleSeconds / idleCopySeconds;
  }
}
BENCHMARK(BM_ReshapeWarp)->Args({1200, 1600})->Args({3000, 4000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
