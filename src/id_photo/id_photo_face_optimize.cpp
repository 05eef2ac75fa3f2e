#include "id_photo/id_photo_face_optimize.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "id_photo/face_region.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/shader.h"
#include "platform/log/log.h"

namespace VeskEditEngine::IDPhoto {

IDPhotoFaceOptimize::IDPhotoFaceOptimize()
    : faceOptimizeMaterial(std::make_unique<vesk::Material>(vesk::Shader::Find(kShaderName))) {
  faceOptimizeMaterial->name = "faceOptimizeMaterial";
}

IDPhotoFaceOptimize::~IDPhotoFaceOptimize() = default;

vesk::Material* IDPhotoFaceOptimize::drawingMaterial() const {
  return faceOptimizeMaterials.empty() ? faceOptimizeMaterial.get() : faceOptimizeMaterials.front().get();
}

void IDPhotoFaceOptimize::Prepare(vesk::Texture* guassBlurTexture, vesk::Texture* bilateralTexture,
                                  vesk::Mesh* faceMesh_, const VeskFaceFeature& faceData_, float halfFarClipPlane) {
  MarkChanged();
  vesk::Material& m = *faceOptimizeMaterial;
  for (std::string_view name : kStrengthProperties) m.SetFloat(name, 0);
  m.SetTexture("_GassTex", nullptr);
  m.SetTexture("_BilateralTex", nullptr);
  m.SetTexture("_MaskTex", nullptr);
  m.SetVector("_AvgSkin", vesk::Vector4{0, 0, 0, 1});
  m.SetVector("_ClipRect", vesk::Vector4{0.2083333f, 0.26f, 1.709402f, 1.703578f});
  m.SetInt("_Mode", 1);
  m.SetInt("_LipMode", 0);
  m.SetFloat("_AvgYellowSkin", 0);

  faceData = faceData_;
  faceMesh = faceMesh_;
  defaultMatrix = vesk::Matrix4x4::Translate({0, 0, halfFarClipPlane});

  m.SetTexture("_GassTex", guassBlurTexture);
  m.SetTexture("_BilateralTex", bilateralTexture);

  faceOptimizeMaterials.clear();
  faceOptimizeMaterials.push_back(std::make_unique<vesk::Material>(m));
  UpdateSkinWeights();
}

void IDPhotoFaceOptimize::UpdateSkinWeights(vesk::Texture* given) {
  // Without a mask every tap weighs the same, as the opaque bilateral copy says.
  vesk::Material* m = drawingMaterial();
  vesk::Texture* bilateral = m->GetTexture("_BilateralTex");
  if (given != nullptr) skinWeighted_.Release();
  vesk::Texture* weighted = given != nullptr ? given : skinWeighted_.Make(bilateral, m->GetTexture("_MaskTex"));
  m->SetTexture("_SkinBilateralTex", weighted != nullptr ? weighted : bilateral);
}

void IDPhotoFaceOptimize::Reset() {
  MarkChanged();
  vesk::Material* m = drawingMaterial();
  for (std::string_view name : kStrengthProperties) m->SetFloat(name, 0);
}

void IDPhotoFaceOptimize::SetFaceMaskTexture(vesk::Texture* faceMaskTexture, vesk::Texture* skinWeighted) {
  MarkChanged();
  drawingMaterial()->SetTexture("_MaskTex", faceMaskTexture);
  UpdateSkinWeights(skinWeighted);
}

void IDPhotoFaceOptimize::SetALGOParames(const VeskCommomAlgo::SkinHueAndAvgStruct& avgSkin) {
  MarkChanged();
  vesk::Material* m = drawingMaterial();
  m->SetVector("_AvgSkin", vesk::Vector4{avgSkin.skinAvg.x, avgSkin.skinAvg.y, avgSkin.skinAvg.z, 0});
  m->SetFloat("_AvgYellowSkin", avgSkin.skinYellowAvg);
}

void IDPhotoFaceOptimize::SetFaceOptimizeParames(std::string_view name, float value) {
  MarkChanged();
  if (std::isnan(value)) {
    // A NaN strength would turn the whole face NaN: treat it as off.
    vesk::log::warning("IDPhotoFaceOptimize: strength " + std::string(name) + " is not a number; set to 0");
    value = 0;
  }
  drawingMaterial()->SetFloat(name, value);
}

void IDPhotoFaceOptimize::Repaint(vesk::CommandBuffer& commandBuffer, vesk::RenderTexture* InputTex,
                                  vesk::Texture* mainTex, vesk::Vector2 mainOrigin) {
  vesk::Material* m = drawingMaterial();
  m->SetMainTexture(mainTex);
  if (InputTex != nullptr) {
    const float w = float(InputTex->width()), h = float(InputTex->height());
    m->SetVector("_PictureSize", vesk::Vector4{w, h, 1 / w, 1 / h});
  }
  m->SetVector("_MainTexOrigin", vesk::Vector4{mainOrigin.x, mainOrigin.y, 0, 0});
  vesk::Mesh* mesh = faceMesh.get();
  if (mesh == nullptr || InputTex == nullptr) {
    // Nothing to draw through: the target keeps the picture it already holds.
    vesk::log::warning("IDPhotoFaceOptimize: no face mesh or target; face optimisation skipped");
    return;
  }
  if (!m->shader()) {
    vesk::log::error("IDPhotoFaceOptimize: shader " + std::string(kShaderName) + " unavailable; face left as is");
    return;
  }
  // The shader sizes its neighbourhoods by the face: about the mesh's width and height.
  const vesk::Vector3 extent = mesh->bounds().size;
  m->SetFloat("_FaceWidth", std::sqrt(std::max(extent.x * extent.y, 1.0f)));
  commandBuffer.SetRenderTarget(InputTex);
  commandBuffer.DrawMesh(mesh, defaultMatrix, m);
}

void IDPhotoFaceOptimize::Cleanup() {
  MarkChanged();
  faceOptimizeMaterials.clear();
  drawingMaterial()->SetMainTexture(nullptr);
  drawingMaterial()->SetTexture("_SkinBilateralTex", nullptr);
  keptInput_.reset();
  skinWeighted_.Release();
}

ChainStage::Declaration IDPhotoFaceOptimize::Declare() const {
  return {.name = "face optimisation", .reads = {ChainImage::MadeUp}, .writes = {ChainImage::Retouched}, .inPlace = true};
}

vesk::RenderTexture* IDPhotoFaceOptimize::KeptInput(int width, int height) {
  if (keptInput_ && keptInput_->width() == width && keptInput_->height() == height) return keptInput_.get();
  keptInput_ = std::make_unique<vesk::RenderTexture>(width, height);
  keptInput_->name = "IP_FaceOptimizeInput";
  keptValid_ = false;
  if (!keptInput_->Create()) {
    vesk::log::error("IDPhotoFaceOptimize: no room for the picture under the face; face optimisation skipped");
    keptInput_.reset();
  }
  return keptInput_.get();
}

void IDPhotoFaceOptimize::Record(vesk::CommandBuffer& commands, const ChainTextures& t) {
  vesk::Texture* madeUp = t.Read(ChainImage::MadeUp);
  vesk::RenderTexture* retouched = t.Write(ChainImage::Retouched);
  if (madeUp != retouched) {
    // A target of its own: the mesh covers the face only, the rest is the made-up picture.
    commands.CopyTexture(madeUp, retouched);
    Repaint(commands, retouched, madeUp);
    return;
  }
  // In place: the mesh reads the picture under the face from a copy of that window kept
  // here, so a run that starts here (a face setting changed) redraws from it, with no
  // earlier stage drawn again. Outside the mesh the target already holds the picture.
  if (faceMesh.get() == nullptr) return;
  // The shader reads a few pixels around each of its own (local means).
  constexpr int kReach = 16;
  const int w = retouched->width(), h = retouched->height();
  const vesk::Rect window = PixelsAround(FaceBoundsUV(*faceMesh.get(), w, h), w, h, kReach);
  if (window.width <= 0) return;  // the face lies off the picture
  vesk::RenderTexture* kept = KeptInput(int(window.width), int(window.height));
  if (kept == nullptr) return;
  const vesk::Vector2 origin{window.x, window.y};
  // Nothing kept yet: no earlier run drew here, so the target still holds the input.
  if (t.Holds(ChainImage::MadeUp) || !keptValid_) {
    if (!regionCopy_.RecordWindow(commands, retouched, kept, origin)) {
      vesk::log::error("IDPhotoFaceOptimize: the copy shader is unavailable; face optimisation skipped");
      return;
    }
    keptValid_ = true;
  }
  Repaint(commands, retouched, kept, origin);
}

}  // namespace VeskEditEngine::IDPhoto
