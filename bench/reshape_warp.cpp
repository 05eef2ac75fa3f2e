// The face-reshaping warp (picture and person mask, as the ID-photo chain records it: a
// copy of each and the mesh drawn over it) at
// 1200 x 1600 and 3000 x 4000, finished on the GPU, as a ratio to one full-target copy of
// the same picture measured in the same run (goal: at most 2 copies); and the picture's
// warp against OpenCV's remap of the same displacement field on the CPU (goal: the GPU at
// least 20 times faster at 3000 x 4000). The face is the sample portrait's, scaled with the
// picture. Outputs are checked after timing, so a fast wrong path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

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

// The backward map of the warp: for every output pixel the picture position it shows,
// interpolated inside each warped triangle (the identity outside the mesh).
void BackwardMap(const std::vector<Vector2>& rest, const std::vector<Vector2>& warped, const std::vector<int>& tris,
                 cv::Mat& mapX, cv::Mat& mapY) {
  for (int y = 0; y < mapX.rows; ++y) {
    for (int x = 0; x < mapX.cols; ++x) mapX.at<float>(y, x) = float(x), mapY.at<float>(y, x) = float(y);
  }
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    const Vector2 a = warped[size_t(tris[t])], b = warped[size_t(tris[t + 1])], c = warped[size_t(tris[t + 2])];
    const float det = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::abs(det) < 1e-6f) continue;
    const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
    const int x1 = std::min(mapX.cols - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
    const int y1 = std::min(mapX.rows - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        const Vector2 p{x + 0.5f, y + 0.5f};
        const float u = ((b.x - p.x) * (c.y - p.y) - (c.x - p.x) * (b.y - p.y)) / det;
        const float v = ((c.x - p.x) * (a.y - p.y) - (a.x - p.x) * (c.y - p.y)) / det;
        const float w = 1 - u - v;
        if (u < 0 || v < 0 || w < 0) continue;
        const Vector2 s = rest[size_t(tris[t])] * u + rest[size_t(tris[t + 1])] * v + rest[size_t(tris[t + 2])] * w;
        mapX.at<float>(y, x) = s.x - 0.5f;
        mapY.at<float>(y, x) = s.y - 0.5f;
      }
    }
  }
}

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
    auto bytes = picture.GetRawTextureData();
    for (size_t i = 0; i < bytes.size(); i += 4) {
      const uint8_t noise = static_cast<uint8_t>(((i / 4) * 2654435761u) >> 27);
      bytes[i] = 200 + noise, bytes[i + 1] = 150 + noise, bytes[i + 2] = 120 + noise, bytes[i + 3] = 255;
    }
    picture.Apply();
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
    CommandBuffer list;
    stage.RecordWarp(list, &input, &output, &maskIn, &maskOut);
    camera.AddCommandBuffer(CameraEvent::AfterEverything, &list);

    auto copy = [&] { Graphics::Blit(&source, &input); };
    auto warp = [&] { camera.Render(); };
    for (int i = 0; i < 2; ++i) copy(), warp();
    Graphics::Finish();

    double copySeconds = 0, warpSeconds = 0;
    for (auto _ : state) {
      const double c = Finished(copy), a = Finished(warp);
      copySeconds += c, warpSeconds += a;
      state.SetIterationTime(a);
    }
    state.counters["warp_to_copy"] = warpSeconds / copySeconds;

    // The same displacement field on the CPU: the vertices as the shader moves them, the
    // backward map from them, and OpenCV's bilinear remap of the picture.
    auto* component = stage.currentDeformationChildComponent.get();
    VertexCapture capture;
    const Matrix4x4 vp = camera.projectionMatrix() * camera.worldToCameraMatrix();
    std::vector<Vector2> rest, warped;
    for (const Vector3& v : component->DeformationMesh()->vertices()) rest.push_back({(v.x + 0.5f) * w, (v.y + 0.5f) * h});
    for (const Vector4& p : capture.Positions(*component->DeformationMesh(), *component->DeformationMaterial(),
                                              stage.drawMeshMatrix, vp)) {
      warped.push_back({(p.x / p.w + 1) * 0.5f * w, (p.y / p.w + 1) * 0.5f * h});
    }
    if (warped.size() != rest.size()) {
      state.SkipWithError("no warped vertices read back");
      return;
    }
    cv::Mat mapX(h, w, CV_32F), mapY(h, w, CV_32F);
    BackwardMap(rest, warped, component->DeformationMesh()->triangles(), mapX, mapY);
    cv::Mat cpuPicture(h, w, CV_8UC4, picture.GetRawTextureData().data()), remapped;
    const auto start = Clock::now();
    constexpr int kRemaps = 3;
    for (int i = 0; i < kRemaps; ++i) cv::remap(cpuPicture, remapped, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    const double remapSeconds = std::chrono::duration<double>(Clock::now() - start).count() / kRemaps;
    // The picture's part of the GPU stage: half its mesh draws and copies.
    state.counters["remap_to_gpu_picture_warp"] = remapSeconds / (0.5 * warpSeconds / double(state.iterations()));

    // A fast wrong path fails: the face has moved, the corner has not.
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
    if (moved < 50 || !(after.GetPixel(1, 1) == before.GetPixel(1, 1))) state.SkipWithError("the warp's output is wrong");
    camera.RemoveAllCommandBuffers();
  }
}
BENCHMARK(BM_ReshapeWarp)->Args({1200, 1600})->Args({3000, 4000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
