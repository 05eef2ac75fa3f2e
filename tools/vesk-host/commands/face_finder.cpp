/*
 * Wraps the vision detector in a callable that converts its results to HostFace values for the
 * session.
 */
#include "commands/face_finder.h"

#include <iostream>

#ifdef VESK_HOST_HAS_VISION
#include "vision/face_landmarks.h"
#endif

namespace vesk::host {

FaceFinder MakeFaceFinder() {
#ifdef VESK_HOST_HAS_VISION
  return [](const cv::Mat& bgra) {
    std::vector<vision::FaceLandmarks> found;
    std::string error;
    std::vector<HostFace> faces;
    // A failed detection returns the same empty list as a picture without faces; only the line on
    // stderr tells the two apart.
    if (!vision::DetectFaceLandmarks(bgra, found, error)) {
      std::cerr << "vesk-host: face detection failed: " << error << "\n";
      return faces;
    }
    for (const auto& face : vision::ToHostFaces(found, bgra.size())) {
      faces.push_back({face.yaw, face.pitch, face.roll, face.faceID,
                       std::vector<float>(face.points.begin(), face.points.end())});
    }
    return faces;
  };
#else
  return {};
#endif
}

}  // namespace vesk::host
