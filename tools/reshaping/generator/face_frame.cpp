#include "generator/face_frame.h"

#include "face_model/default_face_data.h"
#include "face_model/id_photo_common.h"
#include "face_model/model_mesh_layout.h"

namespace reshaping {

namespace {
// Any size works: the points are taken from the centre and put back.
constexpr float kCanvas = 1024;
}  // namespace

Vector2 ReshapingFace::Frame(Vector2 p) const {
  const Vector2 v = p - origin;
  return Vector2{v.x * ex.x + v.y * ex.y, v.x * ey.x + v.y * ey.y} * (1 / D);
}

Vector2 ReshapingFace::FromUV(Vector2 uv) const { return E[45] + (uv - Vector2{0.5f, 0.5f}) * (1 / uvScale); }

ReshapingFace MakeReshapingFace(const facemesh::Landmarks& canonical) {
  using VeskEditEngine::IDPhoto::IDPhotoCommon;
  const auto& points = IDPhotoCommon::ExtendsFacePoints(canonical, {kCanvas, kCanvas}, 1, true);
  ReshapingFace face;
  for (const Vector2& p : points) face.E.push_back(p - Vector2{kCanvas / 2, kCanvas / 2});

  const Vector2 d = face.E[77] - face.E[74];
  face.D = d.magnitude();
  face.ex = d * (1 / face.D);
  face.ey = {-face.ex.y, face.ex.x};
  face.origin = (face.E[74] + face.E[77]) * 0.5f;

  // Least-squares scale of the layout over the landmarks (the layout is one upright
  // similarity there, with point 45 at the centre).
  double num = 0, den = 0;
  for (int k = 0; k < VeskEditEngine::kModelMeshVertexCount; ++k) {
    const int j = VeskEditEngine::kModelMeshControlPoints[static_cast<size_t>(k)];
    if (j >= 104) continue;
    const Vector2 v = face.E[static_cast<size_t>(j)] - face.E[45];
    const Vector2 uv{VeskEditEngine::DefaultFaceData::model_mesh_uvs[2 * k] - 0.5f,
                     VeskEditEngine::DefaultFaceData::model_mesh_uvs[2 * k + 1] - 0.5f};
    num += double(v.x) * uv.x + double(v.y) * uv.y;
    den += double(v.x) * v.x + double(v.y) * v.y;
  }
  face.uvScale = float(num / den);
  return face;
}

}  // namespace reshaping
