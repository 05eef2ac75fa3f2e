/*
 * Builds a face's mesh by scattering its extended points into vertex order. Only the vertices
 * belong to each mesh; its texture coordinates and triangles are views of static tables.
 */
#include "face_model/face_mesh_data.h"

#include <algorithm>
#include <array>
#include <string>

#include "face_model/default_face_data.h"
#include "face_model/face_landmarks.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {

std::span<const vesk::Vector2> FaceMeshUVs() {
  // Converted from the flat x, y array on the first call; being static, it outlives every span
  // returned here.
  static const std::array<vesk::Vector2, kExtendedPointCount> uvs = [] {
    std::array<vesk::Vector2, kExtendedPointCount> out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = {DefaultFaceData::uvs[2 * i], DefaultFaceData::uvs[2 * i + 1]};
    return out;
  }();
  return uvs;
}

std::span<const int> FaceMeshTriangles() { return DefaultFaceData::triangles; }

void UpdateMesh(std::vector<FaceMeshData>& faceMeshs, int faceIndex, std::span<const vesk::Vector2> pointList) {
  if (faceIndex < 0 || static_cast<size_t>(faceIndex) >= faceMeshs.size()) {
    VeskLogger::LogWarning("Face mesh " + std::to_string(faceIndex) + " does not exist (" +
                           std::to_string(faceMeshs.size()) + " meshes); not built");
    return;
  }
  FaceMeshData& mesh = faceMeshs[static_cast<size_t>(faceIndex)];
  const auto& order = DefaultFaceData::defaultVertexs;
  // Resetting every vertex first means a shorter list cannot leave positions from an earlier build
  // behind. Each table entry must be below order.size(), since it is used as an unchecked index.
  mesh.vertices.assign(order.size(), vesk::Vector3());
  const size_t count = std::min(pointList.size(), order.size());
  for (size_t j = 0; j < count; ++j) mesh.vertices[static_cast<size_t>(order[j])] = vesk::Vector3(pointList[j]);
  mesh.uvs = FaceMeshUVs();
  mesh.triangles = FaceMeshTriangles();
  VeskLogger::Log("人脸mesh构建完成：" + std::to_string(faceIndex));
}

}  // namespace VeskEditEngine
