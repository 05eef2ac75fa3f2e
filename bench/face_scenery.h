#pragma once

// What the face-stage benchmarks share. The picture they draw on: a w x h skin-toned picture with fine
// noise, a face whose canonical layout is stretched over the picture's middle (the layout
// spans `faceScale` of the picture's width), the three-panel face mask drawn straight in,
// the 400-wide copies, and an orthographic camera over the picture.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace vesk::bench {

// Seconds of one call, finished on the GPU.
template <class F>
double Finished(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  Graphics::Finish();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The whole of `target`, read back into a texture of its own (to check a stage's output
// after timing it).
inline std::unique_ptr<Texture2D> ReadBack(RenderTexture& target) {
  auto pixels = std::make_unique<Texture2D>(target.width(), target.height());
  RenderTexture::SetActive(&target);
  pixels->ReadPixels({0, 0, float(target.width()), float(target.height())}, 0, 0);
  RenderTexture::SetActive(nullptr);
  return pixels;
}

// Skin tone with fine noise over the whole of `picture`, uploaded.
inline void FillSkinWithNoise(Texture2D& picture) {
  auto bytes = picture.GetRawTextureData();
  for (size_t i = 0; i < bytes.size(); i += 4) {
    const uint8_t noise = static_cast<uint8_t>(((i / 4) * 2654435761u) >> 27);
    bytes[i] = 200 + noise, bytes[i + 1] = 150 + noise, bytes[i + 2] = 120 + noise, bytes[i + 3] = 255;
  }
  picture.Apply();
}

struct FaceScenery {
  int w, h;
  RenderTexture source, output, input, bilateral, blurred, view;
  std::unique_ptr<Texture2D> mask;
  Mesh mesh;
  Scene scene;
  Camera* camera = nullptr;

  FaceScenery(int width, int height, float faceScale = 1.0f)
      : w(width), h(height), source(w, h), output(w, h), input(w, h), bilateral(400, h * 400 / w),
        blurred(400, h * 400 / w), view(w, h) {
    Texture2D picture(w, h);
    FillSkinWithNoise(picture);
    Graphics::Blit(&picture, &source);
    Graphics::Blit(&source, &bilateral);
    Graphics::Blit(&source, &blurred);

    // The mask images are drawn straight in along the canonical layout, three panels side
    // by side.
    const float face = faceScale * float(w);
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

}  // namespace vesk::bench
