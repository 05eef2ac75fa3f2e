/*
 * Turns a detection report into face records and their meshes, kept at matching indices. Each
 * face's landmarks are scaled to canvas pixels and have the lower inner lip adjusted before eye
 * openness, head width and the extended points are computed, since all of these read the stored
 * landmarks. A face joins the output only after its results prove finite, so one bad face does not
 * stop the others.
 */
#include "face_model/detected_face_data.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "face_model/extend_points.h"
#include "face_model/eye_mouth_state.h"
#include "face_model/face_landmarks.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {
namespace {

using vesk::Vector2;

bool AllFinite(const std::vector<Vector2>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

// `k` must be 0 to 5; the caller's cap of six built faces ensures it.
const NativeFaceDataItem& PoseItem(const NativeFacesData& datas, int k) {
  const NativeFaceDataItem* items[] = {&datas.face1, &datas.face2, &datas.face3,
                                       &datas.face4, &datas.face5, &datas.face6};
  return *items[k];
}

}  // namespace

// The negative factor turns a push away into a pull: with y 10 for L[103] and 20 for L[97], the
// result is 11.2. Needs at least 104 points.
void PullInnerLips(std::vector<Vector2>& L) {
  L[103] = L[103] + (L[103] - L[97]) * -0.12f;
  L[102] = L[102] + (L[102] - L[98]) * -0.12f;
  L[101] = L[101] + (L[101] - L[99]) * -0.12f;
}

void DetectedFaceData(const NativeFacesData& datas, vesk::Vector2Int orgTextureSize,
                      std::vector<VeskFaceFeature>& facesDatas, std::vector<FaceMeshData>& faceMeshs) {
  // Emptied before the count is checked, so a refused report leaves no old records behind.
  facesDatas.clear();
  if (datas.faceCount == 0) {
    VeskLogger::Log("编辑人脸数量为空");
    return;
  }
  if (datas.faceCount < 0 || datas.faceCount > kMaxReportedFaces) {
    VeskLogger::LogWarning("Face detection reported " + std::to_string(datas.faceCount) +
                           " faces; refused as corrupt, no face is used");
    return;
  }

  // Sized only once the count is known to be within bounds, as it decides the allocation.
  faceMeshs.assign(static_cast<size_t>(datas.faceCount), FaceMeshData{});
  const float W = static_cast<float>(orgTextureSize.x), H = static_cast<float>(orgTextureSize.y);
  const std::vector<float>& P = datas.points;
  const int built = std::min(datas.faceCount, 6);
  for (int k = 0; k < built; ++k) {
    // Face 1 starts at float 212 and so needs 424 floats in total.
    const size_t first = kLandmarkFloatsPerFace * static_cast<size_t>(k);
    if (P.size() < first + kLandmarkFloatsPerFace) {
      VeskLogger::LogWarning("Face " + std::to_string(k) + " has no landmarks: " + std::to_string(P.size()) +
                             " floats for " + std::to_string(datas.faceCount) + " faces; face skipped");
      continue;
    }
    const NativeFaceDataItem& item = PoseItem(datas, k);
    VeskFaceFeature f;
    std::vector<Vector2> L;
    L.reserve(kLandmarkCount);
    for (size_t j = 0; j < kLandmarkCount; ++j)
      L.emplace_back((P[first + 2 * j] - 0.5f) * W, (P[first + 2 * j + 1] - 0.5f) * H);
    PullInnerLips(L);
    f.OrgPoints = std::move(L);
    const bool finiteLandmarks = AllFinite(f.OrgPoints);
    if (finiteLandmarks) f.EyeOpenFactor = ComputeEyeOpenFactor(f.OrgPoints);
    f.faceId = std::to_string(item.faceID);
    f.isValid = true;
    f.FaceState.headYaw = item.yaw;
    f.FaceState.headRoll = item.roll;
    f.FaceState.headPitch = item.pitch;
    f.HeadWidthRatio = Vector2::Distance(f.OrgPoints[0], f.OrgPoints[32]);
    // The short-circuit keeps non-finite landmarks out of the extended point construction.
    const bool finitePoints = finiteLandmarks && CalExtendPoints(f) && std::isfinite(f.EyeOpenFactor.x) &&
                              std::isfinite(f.EyeOpenFactor.y) && std::isfinite(f.HeadWidthRatio);
    if (!finitePoints) {
      VeskLogger::LogWarning("Face " + std::to_string(k) + " (id " + f.faceId +
                             ") is degenerate: its landmarks give no finite face points; face skipped");
      continue;
    }
    // Must come before the push: the current size is the index the new record will get, and the
    // move empties `f`. If face 0 was skipped, face 1 uses index 0.
    UpdateMesh(faceMeshs, static_cast<int>(facesDatas.size()), f.ExtentionFaceMaskPoints1);
    facesDatas.push_back(std::move(f));
  }
}

}  // namespace VeskEditEngine
