#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/math/vector.h"
#include "platform/runtime/task.h"

namespace vesk {
class CommandBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine {
struct NativeFacesData;
namespace Common {
template <class T, class T1>
class AutoCachedLoader;
}
}  // namespace VeskEditEngine

namespace VeskEditEngine::Message {

struct EditSceneParts;

// The faces of the working image: detection through the host, the face records and their
// meshes (entry k of each belongs to the same face), and the face mask the components read.
class FaceRecords {
 public:
  using BytesSourceLoader = Common::AutoCachedLoader<std::string, std::shared_ptr<vesk::Texture2D>>;

  explicit FaceRecords(EditSceneParts& parts);
  ~FaceRecords();
  FaceRecords(const FaceRecords&) = delete;
  FaceRecords& operator=(const FaceRecords&) = delete;

  // Face-mask materials and their textures (Preload; again before a mask when released).
  void InitFaceInfos();
  // Asks the host for the faces on a half-size copy of `targetTexture` at the end of the
  // frame, then calls `callback`.
  vesk::Task CallNativeToFaceDetected(vesk::RenderTexture* targetTexture, std::function<void()> callback);
  // The size of the copy of a width x height picture that the host finds faces in.
  static vesk::Vector2Int DetectionCopySize(int width, int height);
  void UpdateFaceData(int32_t ptr, int32_t width, int32_t height);
  void DetectedFaceData(const NativeFacesData& datas);
  void UpdateMesh(int faceIndex, std::span<const vesk::Vector2> pointList);
  // Draws the face mask through the off-screen camera; `faceMeshInitCallback` runs once it
  // is ready (or at once, when there is nothing to draw).
  vesk::Task RenderingFaceMask(std::function<void()> faceMeshInitCallback);
  std::span<const vesk::Vector2> FaceMeshUVs() const;
  std::span<const int> FaceMeshTriangles() const;
  // Frees what the face-mask rendering used once it has run (frame update).
  void Update();
  void ReleaseFaceMaskRenderingResources();
  // Faces, meshes and the mask gone.
  void Cleanup();

  const std::vector<VeskFaceFeature>& facesDatas() const { return facesDatas_; }
  // Entry k belongs to facesDatas()[k].
  const std::vector<std::unique_ptr<vesk::Mesh>>& faceMeshs() const { return m_faceMeshs; }
  // The face meshes as the components receive them.
  std::vector<vesk::Mesh*> FaceMeshPointers() const;
  vesk::RenderTexture* faceMaskTexture() const { return faceMaskTexture_.get(); }
  // What the face-mask rendering holds: empty once it has been freed.
  size_t faceMaskMaterialCount() const { return faceMaskMaterial.size(); }
  size_t faceMaskPanelCount() const { return tempRenderFaceMaskTextures1.size(); }
  bool holdsMaskImages() const { return editSceneMainBytesSourceLoader != nullptr; }

 private:
  EditSceneParts& parts_;
  int32_t selectPhoto = 2;  // PhotoName of the editor's sample faces
  std::vector<std::unique_ptr<vesk::Mesh>> m_faceMeshs;
  std::vector<VeskFaceFeature> facesDatas_;
  std::vector<vesk::TemporaryRenderTexture> tempRenderFaceMaskTextures1;  // 3 while a mask renders
  std::unique_ptr<vesk::CommandBuffer> faceMaskCB;
  bool isRepaintFaceMesh = false;
  std::unique_ptr<vesk::RenderTexture> faceMaskTexture_;
  std::unique_ptr<BytesSourceLoader> editSceneMainBytesSourceLoader;
  std::vector<std::unique_ptr<vesk::Material>> faceMaskMaterial;  // 6 while prepared, else empty
};

}  // namespace VeskEditEngine::Message
