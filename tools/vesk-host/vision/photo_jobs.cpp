#include "vision/photo_jobs.h"

#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/atomic_file.h"
#include "vision/face_landmarks.h"
#include "vision/faces_json.h"
#include "vision/person_mask.h"

namespace vesk::host {

bool LoadPhoto(const std::string& path, cv::Mat& bgr, std::string& error) {
  bgr.release();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    error = "no photo at \"" + path + "\"";
    return false;
  }
  try {
    bgr = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    bgr.release();
  }
  if (bgr.empty()) {
    error = "\"" + path + "\" is not a readable picture";
    return false;
  }
  return true;
}

int WriteFacesFile(const std::string& photo, const std::string& output, std::string& message) {
  cv::Mat bgr;
  if (!LoadPhoto(photo, bgr, message)) return kExitBadPhoto;
  std::vector<FaceLandmarks> faces;
  if (!DetectFaceLandmarks(bgr, faces, message)) return kExitInternal;
  const std::string text = FacesToJson(ToHostFaces(faces, bgr.size()));
  if (!WriteFileAtomically(output, text, message)) return kExitWriteFailed;
  message = "landmarks: " + std::to_string(faces.size()) + " face(s) in " + photo + " -> " + output;
  return faces.empty() ? kExitNoFace : kExitOk;
}

int WriteMaskFile(const std::string& photo, const std::string& output, std::string& message) {
  cv::Mat bgr;
  if (!LoadPhoto(photo, bgr, message)) return kExitBadPhoto;
  std::vector<FaceLandmarks> faces;
  if (!DetectFaceLandmarks(bgr, faces, message)) return kExitInternal;
  if (faces.empty()) {
    message = "mask: no face in " + photo + ", nothing written";
    return kExitNoFace;
  }
  cv::Mat mask;
  if (!ComputePersonMask(bgr, faces, mask, message)) return kExitInternal;
  cv::Mat rgba;
  cv::merge(std::vector<cv::Mat>{mask, mask, mask, mask}, rgba);
  std::vector<uchar> png;
  if (!cv::imencode(".png", rgba, png)) {
    message = "mask: cannot encode the PNG";
    return kExitInternal;
  }
  if (!WriteFileAtomically(output, std::string_view(reinterpret_cast<const char*>(png.data()),
                                                    png.size()),
                           message)) {
    return kExitWriteFailed;
  }
  message = "mask: " + std::to_string(mask.cols) + " x " + std::to_string(mask.rows) + " -> " + output;
  return kExitOk;
}

}  // namespace vesk::host
