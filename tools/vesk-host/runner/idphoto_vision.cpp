#include "runner/idphoto_vision.h"

#ifdef VESK_HOST_HAS_VISION
#include "vision/face_landmarks.h"
#include "vision/person_mask.h"
#endif

namespace vesk::host {

PhotoAnalyzer MakeVisionAnalyzer() {
#ifdef VESK_HOST_HAS_VISION
  return [](const cv::Mat& bgr, PhotoAnalysis& analysis, std::string& error) {
    analysis = PhotoAnalysis{};
    std::vector<vision::FaceLandmarks> found;
    if (!vision::DetectFaceLandmarks(bgr, found, error)) return false;
    if (found.empty()) return true;
    if (!vision::ComputePersonMask(bgr, found, analysis.mask, error)) return false;
    for (const auto& face : vision::ToHostFaces(found, bgr.size())) {
      analysis.faces.push_back({face.yaw, face.pitch, face.roll, face.faceID,
                                std::vector<float>(face.points.begin(), face.points.end())});
    }
    return true;
  };
#else
  return {};
#endif
}

}  // namespace vesk::host
