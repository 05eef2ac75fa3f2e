/*
 * Gets the faces of a picture from the host, keeps one record and one mesh for each, and renders
 * the meshes into a mask texture made of three side-by-side panels. Detection runs from
 * CallNativeToFaceDetected through UpdateFaceData to DetectedFaceData; RenderingFaceMask later
 * reads the records and meshes left there. The mask is drawn by a command buffer on a camera, so
 * its materials, panels and images have to live until that frame is over, and isRepaintFaceMesh
 * then lets the next Update free them. Both tasks hold a weak session token and stop if it has
 * expired after a wait.
 */
#include "edit_scene/face_records.h"

#include <algorithm>
#include <exception>
#include <string>

#include "components/edit_component_host.h"
#include "edit_scene/edit_scene_background_controller.h"
#include "edit_scene/edit_scene_message_controller.h"
#include "edit_scene/edit_scene_parts.h"
#include "edit_scene/source_intake.h"
#include "face_model/detected_face_data.h"
#include "face_model/face_mask.h"
#include "face_model/face_mesh_data.h"
#include "face_model/test_data.h"
#include "face_model/vesk_face_feature.h"
#include "history/tavo_resource_auto_cached_loader.h"
#include "host_bridge/call_edit_native_api.h"
#include "host_bridge/engine_environment.h"
#include "platform/graphics/camera.h"
#include "platform/graphics/command_buffer.h"
#include "platform/graphics/graphics.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::Message {

using vesk::Vector2;

namespace {

// The old content goes first, and positions are set before triangles because the indices refer to
// them. The bounds come last, computed from the new positions.
void ApplyMeshData(vesk::Mesh& mesh, const FaceMeshData& data) {
  mesh.Clear();
  mesh.SetVertices(data.vertices);
  mesh.SetUVs(0, data.uvs);
  mesh.SetTriangles(data.triangles);
  mesh.RecalculateBounds();
}

}  // namespace

FaceRecords::FaceRecords(EditSceneParts& parts) : parts_(parts) {}

// Defined here rather than in the header because the owned graphics types are only
// forward-declared there, and unique_ptr needs the complete type to delete them.
FaceRecords::~FaceRecords() = default;

// The flag is raised by RenderingFaceMask once the mask frame has ended, so the resources are
// freed on a later update and not while the camera may still need them.
void FaceRecords::Update() {
  if (isRepaintFaceMesh) ReleaseFaceMaskRenderingResources();
}

void FaceRecords::Cleanup() {
  facesDatas_.clear();
  m_faceMeshs.clear();
  // A face mask that was still being drawn leaves nothing behind either.
  ReleaseFaceMaskRenderingResources();
  // The command buffer names this texture as a render target, so it is cleared before the texture
  // is destroyed.
  DestroyRenderTarget(faceMaskTexture_);
}

void FaceRecords::InitFaceInfos() {
  // The tables themselves are constant data of the face model (FaceMeshUVs, FaceMeshTriangles).
  editSceneMainBytesSourceLoader =
      std::make_unique<Common::TavoResourceAutoCachedLoader<std::shared_ptr<vesk::Texture2D>>>();
  // Emptied first so a repeated call again ends with six materials. When the scene has no base
  // material the list stays empty, which RenderingFaceMask takes as "no mask can be drawn".
  faceMaskMaterial.clear();
  vesk::Material* facaeMaskMaterial = parts_.scene.facaeMaskMaterial;
  if (!facaeMaskMaterial) {
    VeskLogger::LogError("InitFaceInfos: the scene has no face-mask material; no face mask can be drawn");
    return;
  }
  // Materials 0 to 2 draw the faces into the three panels, and 3 to 5 place those panels in the
  // final mask. Each draw has its own copy because the draws are only recorded, and a shared
  // material would show its last texture in all of them.
  for (int i = 0; i < 6; ++i) {
    faceMaskMaterial.push_back(std::make_unique<vesk::Material>(*facaeMaskMaterial));
    faceMaskMaterial.back()->name = "FaceMask-" + std::to_string(i);
  }
  for (size_t i = 0; i < kFaceMaskImagePaths.size(); ++i) {
    std::shared_ptr<vesk::Texture2D> image =
        editSceneMainBytesSourceLoader->LoadResource(std::string(kFaceMaskImagePaths[i]));
    // The material receives a raw pointer while the local shared_ptr ends with this iteration, so
    // the loader stays a member for as long as the materials exist. The index also requires that
    // there are no more image paths than materials.
    faceMaskMaterial[i]->SetMainTexture(image.get());
  }
}

std::span<const Vector2> FaceRecords::FaceMeshUVs() const { return VeskEditEngine::FaceMeshUVs(); }

std::span<const int> FaceRecords::FaceMeshTriangles() const { return VeskEditEngine::FaceMeshTriangles(); }

// The pointers are borrowed: they dangle after Cleanup or after a detection that replaces the
// meshes.
std::vector<vesk::Mesh*> FaceRecords::FaceMeshPointers() const {
  std::vector<vesk::Mesh*> meshes;
  meshes.reserve(m_faceMeshs.size());
  for (const auto& mesh : m_faceMeshs) meshes.push_back(mesh.get());
  return meshes;
}

vesk::Task FaceRecords::CallNativeToFaceDetected(vesk::RenderTexture* targetTexture, std::function<void()> callback) {
  // Taken before the first wait, so the code after it can tell whether the session ended in the
  // meantime.
  std::weak_ptr<char> session = parts_.session.Token();
  if (!targetTexture) co_return;
  VeskLogger::Log("开始Call人脸检测：" + targetTexture->name + " (RenderTexture)");
  const vesk::Vector2Int size = DetectionCopySize(targetTexture->width(), targetTexture->height());
  // Held by the task: it goes back to the pool however the task ends.
  vesk::TemporaryRenderTexture copy(size.x, size.y);
  if (!copy) co_return;
  vesk::Graphics::Blit(targetTexture, copy.get());
  // The copy is submitted now because the host reads the texture by its native id, outside this
  // command stream.
  vesk::Graphics::Flush();

  co_await vesk::WaitForEndOfFrame{};
  if (session.expired()) co_return;
  UpdateFaceData(static_cast<int32_t>(copy->nativeTextureId()), copy->width(), copy->height());
  // Returned to the pool before the callback, so work started there can already reuse it.
  copy.reset();
  VeskLogger::Log("人脸数据检测完成！");
  if (callback) callback();
}

// Halves each side, rounding down but never below one pixel: 1081 x 1 becomes 540 x 1.
vesk::Vector2Int FaceRecords::DetectionCopySize(int width, int height) {
  return {std::max(1, static_cast<int>(width * 0.5f)), std::max(1, static_cast<int>(height * 0.5f))};
}

void FaceRecords::UpdateFaceData(int32_t ptr, int32_t width, int32_t height) {
  NativeFacesData datas;
  if (EngineEnvironment::isDesktopEditor) {
    // The desktop editor uses the sample faces of selectPhoto, and the texture arguments are
    // ignored.
    datas = TestData(static_cast<PhotoName>(selectPhoto));
  } else {
    // Without an answer the picture is edited as one without faces, so the host still
    // hears that the component is ready.
    try {
      datas = CallEditNativeAPI::EditUpdateFaceData(ptr, width, height);
    } catch (const std::exception& failure) {
      VeskLogger::LogError(std::string("Face detection by the host failed, going on without faces: ") + failure.what());
      datas = NativeFacesData{};
    }
  }
  // The active component was prepared with the records and meshes about to be replaced:
  // it goes first, and the source-picture flow loads it again for the new picture.
  if (parts_.components->active() || parts_.components->mode() != VeskEditComponentMode::None) {
    parts_.controller->SetCurrentEditMode(VeskEditComponentMode::None);
    if (auto* background = parts_.scene.backgroundController) background->ShowOriginalTexture(true);
  }
  DetectedFaceData(datas);
  VeskLogger::Log("编辑人脸检测完成：" + std::to_string(datas.faceCount));
}

// Converts the host's answer into records and mesh data sized for the working image, then rebuilds
// the meshes. RenderingFaceMask requires records as well as meshes, so meshes kept from before do
// not by themselves produce a mask.
void FaceRecords::DetectedFaceData(const NativeFacesData& datas) {
  std::vector<FaceMeshData> meshData;
  VeskEditEngine::DetectedFaceData(datas, parts_.source->orgTextureSize(), facesDatas_, meshData);
  if (datas.faceCount <= 0) return;  // no face: the meshes stay as they were
  m_faceMeshs.clear();
  for (size_t k = 0; k < meshData.size(); ++k) {
    auto mesh = std::make_unique<vesk::Mesh>();
    mesh->name = "FaceMesh-" + std::to_string(k);
    // A face without mesh data still gets an empty mesh, which keeps index k pointing at the same
    // face in both lists.
    if (!meshData[k].empty()) ApplyMeshData(*mesh, meshData[k]);
    m_faceMeshs.push_back(std::move(mesh));
  }
}

void FaceRecords::UpdateMesh(int faceIndex, std::span<const Vector2> pointList) {
  if (faceIndex < 0 || static_cast<size_t>(faceIndex) >= m_faceMeshs.size()) {
    VeskLogger::LogWarning("UpdateMesh: face mesh " + std::to_string(faceIndex) + " does not exist");
    return;
  }
  // The shared function writes into the slot of the given index, so the scratch list is made just
  // long enough: face 2 needs three entries, and back() is entry 2.
  std::vector<FaceMeshData> one(static_cast<size_t>(faceIndex) + 1);
  VeskEditEngine::UpdateMesh(one, faceIndex, pointList);
  ApplyMeshData(*m_faceMeshs[static_cast<size_t>(faceIndex)], one.back());
}

// With or without a mask, the callback runs only after a wait, and it is dropped if the session
// ended during that wait.
vesk::Task FaceRecords::RenderingFaceMask(std::function<void()> faceMeshInitCallback) {
  std::weak_ptr<char> session = parts_.session.Token();
  const vesk::Vector2Int size = parts_.source->orgTextureSize();
  vesk::Camera* camera = parts_.scene.ExtensionRenderCamera;
  const FaceMaskSize maskSize = ComputeFaceMaskSize(size);
  bool drawable = !facesDatas_.empty() && !m_faceMeshs.empty() && camera;
  if (!drawable) {
    VeskLogger::Log("没有检测到人脸，蒙版图不做渲染");
  } else if (maskSize.panelWidth <= 0 || maskSize.height <= 0) {
    VeskLogger::LogError("RenderingFaceMask: the working image is too small for a face mask");
    drawable = false;
  } else {
    // The materials and the loader go after every mask; a later switch makes them again.
    if (faceMaskMaterial.size() != 6) InitFaceInfos();
    drawable = faceMaskMaterial.size() == 6;  // else logged: the scene has no face-mask material
  }
  if (!drawable) {
    // A mask of an earlier picture must not reach the new component.
    if (faceMaskTexture_) {
      faceMaskTexture_->Release();
      faceMaskTexture_.reset();
    }
    co_await vesk::WaitForNextFrame{};
    // The host still has to hear that the component is ready; the callback sees no mask.
    if (!session.expired() && faceMeshInitCallback) faceMeshInitCallback();
    co_return;
  }
  const float far = camera->farClipPlane;

  if (faceMaskTexture_) faceMaskTexture_->Release();
  faceMaskTexture_ = std::make_unique<vesk::RenderTexture>(maskSize.width(), maskSize.height, 0);
  faceMaskTexture_->name = "FaceMask";
  faceMaskTexture_->Create();
  faceMaskTexture_->DiscardContents();

  if (!faceMaskCB) faceMaskCB = std::make_unique<vesk::CommandBuffer>("faceMask");
  faceMaskCB->Clear();
  // Removed before it is added, so drawing another mask does not leave the same buffer attached
  // twice.
  camera->RemoveCommandBuffer(vesk::CameraEvent::AfterEverything, faceMaskCB.get());
  camera->AddCommandBuffer(vesk::CameraEvent::AfterEverything, faceMaskCB.get());

  // The buffer was cleared above, so no recorded command refers to the earlier panels when they go
  // back to the pool.
  tempRenderFaceMaskTextures1.clear();
  const vesk::Matrix4x4 m0 = vesk::Matrix4x4::TRS({0, 0, far * 0.5f}, {}, {1, 1, 1});
  for (int i = 0; i < 3; ++i) {
    vesk::RenderTexture* panel =
        tempRenderFaceMaskTextures1.emplace_back(faceMaskTexture_->width() / 3, faceMaskTexture_->height()).get();
    faceMaskCB->SetRenderTarget(panel);
    // Pooled targets hold whatever was drawn last: outside the faces the mask is empty.
    faceMaskCB->ClearRenderTarget(false, true, vesk::Color(0, 0, 0, 0));
    // Bounded by both lists because a detection without faces can leave their lengths different.
    for (size_t f = 0; f < facesDatas_.size() && f < m_faceMeshs.size(); ++f) {
      faceMaskCB->DrawMesh(m_faceMeshs[f].get(), m0, faceMaskMaterial[static_cast<size_t>(i)].get());
    }
  }
  faceMaskCB->SetRenderTarget(faceMaskTexture_.get());
  // The quads are placed in working-image units, not mask pixels. A width of 1000 gives q = 333 by
  // integer division and panel centres at -333, 0 and 333.
  const float q = static_cast<float>(size.x / 3);
  const float x[3] = {-q, 0, q};
  for (int i = 0; i < 3; ++i) {
    vesk::Material& place = *faceMaskMaterial[static_cast<size_t>(3 + i)];
    place.SetMainTexture(tempRenderFaceMaskTextures1[static_cast<size_t>(i)].get());
    faceMaskCB->DrawMesh(parts_.scene.deafultQuad,
                         vesk::Matrix4x4::TRS({x[i], 0, far * 0.5f}, {}, {q, float(size.y), 1}), &place);
  }

  // Everything above only recorded commands; the camera runs them during the frame. After this
  // wait the mask has its content and the resources may be marked for release.
  co_await vesk::WaitForEndOfFrame{};
  if (session.expired()) co_return;
  VeskLogger::Log("人脸遮罩蒙版初始化完成！");
  isRepaintFaceMesh = true;
  if (faceMeshInitCallback) faceMeshInitCallback();
}

// The buffer is cleared first because its commands hold raw pointers to the materials and panels.
// The mask texture and the buffer object stay, and calling this with nothing held has no effect.
void FaceRecords::ReleaseFaceMaskRenderingResources() {
  isRepaintFaceMesh = false;
  if (faceMaskCB) faceMaskCB->Clear();
  faceMaskMaterial.clear();
  tempRenderFaceMaskTextures1.clear();
  if (editSceneMainBytesSourceLoader) {
    // The loader goes after the materials that use its images.
    editSceneMainBytesSourceLoader->Cleanup(false);
    editSceneMainBytesSourceLoader.reset();
  }
}

}  // namespace VeskEditEngine::Message
