/*
 * Finds faces with dlib or the face networks and brings both to the same 106 points, head pose and
 * host coordinates. A request is first resolved to a model that can run, then the picture is
 * converted to the channels that model reads, and its points are mapped to the engine's order.
 * Pose is estimated afterwards from the mapped points, so it works alike for both. The engine's
 * bottom-up pixels are flipped before detection, and the landmarks' y is turned back up on the way
 * out.
 */
#include "vision/face_landmarks.h"

#include <opencv2/imgproc.hpp>

#include "vision/face_detector.h"
#include "vision/face_network.h"
#include "vision/head_pose.h"
#include "vision/landmark_mapping.h"
#include "vision/mesh_landmark_mapping.h"

namespace vesk::host::vision {
namespace {

// Larger than any photo a phone takes; keeps width * height * 4 far from overflowing.
constexpr int64_t kMaxPixels = int64_t{1} << 27;

// The networks fall back to dlib when their files are missing.
LandmarkModel Resolved(LandmarkModel model) {
  std::string ignored;
  // The test order matters: asking for dlib never reaches FaceNetworksAvailable, which loads the
  // networks on first use.
  return model == LandmarkModel::kNetwork && FaceNetworksAvailable(ignored) ? LandmarkModel::kNetwork
                                                                            : LandmarkModel::kDlib;
}

// A grey, BGR or BGRA picture as grey (1) or BGR (3), shared when it already is.
cv::Mat AsChannels(const cv::Mat& picture, int channels) {
  if (picture.channels() == channels) return picture;
  // The -1 codes never reach cvtColor, since a picture already in the wanted form has returned
  // above. Any count besides 1 and 3 is taken as BGRA, so callers must check channels first.
  const int fromGrey = channels == 1 ? -1 : cv::COLOR_GRAY2BGR;
  const int fromBgr = channels == 1 ? cv::COLOR_BGR2GRAY : -1;
  const int fromBgra = channels == 1 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGRA2BGR;
  const int code = picture.channels() == 1 ? fromGrey : picture.channels() == 3 ? fromBgr : fromBgra;
  cv::Mat converted;
  cv::cvtColor(picture, converted, code);
  return converted;
}

bool DetectWithDlib(const cv::Mat& picture, std::vector<FaceLandmarks>& faces, std::string& error) {
  const cv::Mat grey = AsChannels(picture, 1);
  std::vector<DetectorFace> found;
  if (!FaceDetector::Shared().Detect(grey, kMaxHostFaces, found, error)) return false;
  for (const DetectorFace& d : found) {
    FaceLandmarks face;
    face.box = d.box;
    face.points = MapLandmarks68To106(d.points);
    faces.push_back(face);
  }
  return true;
}

bool DetectWithNetworks(const cv::Mat& picture, std::vector<FaceLandmarks>& faces, std::string& error) {
  const cv::Mat bgr = AsChannels(picture, 3);
  std::vector<MeshFace> found;
  if (!FindMeshFaces(bgr, kMaxHostFaces, found, error)) return false;
  for (const MeshFace& m : found) {
    FaceLandmarks face;
    face.box = m.box;
    face.points = MapMeshTo106(m.points);
    faces.push_back(face);
  }
  return true;
}

}  // namespace

bool ParseLandmarkModel(const std::string& text, LandmarkModel& model) {
  // Unknown text leaves `model` as the caller set it.
  if (text == "network") model = LandmarkModel::kNetwork;
  else if (text == "dlib") model = LandmarkModel::kDlib;
  else return false;
  return true;
}

std::string LandmarkModelName(LandmarkModel model) {
  return Resolved(model) == LandmarkModel::kNetwork ? "network" : "dlib";
}

bool DetectFaceLandmarks(const cv::Mat& picture, std::vector<FaceLandmarks>& faces,
                         std::string& error, LandmarkModel model, LandmarkModel* ran) {
  faces.clear();
  if (picture.empty() || picture.depth() != CV_8U) {
    error = "face detection needs an 8-bit picture";
    return false;
  }
  if (picture.channels() != 1 && picture.channels() != 3 && picture.channels() != 4) {
    error = "face detection needs a grey, BGR or BGRA picture";
    return false;
  }
  // Resolved once, so `ran` names the model used below, even when detection then fails; a rejected
  // picture leaves it untouched.
  const LandmarkModel used = Resolved(model);
  if (ran) *ran = used;
  if (!(used == LandmarkModel::kNetwork ? DetectWithNetworks(picture, faces, error)
                                        : DetectWithDlib(picture, faces, error))) {
    faces.clear();
    return false;
  }
  // A failed fit leaves yaw and pitch 0.
  for (FaceLandmarks& face : faces) EstimateHeadPose(face.points, picture.size(), face.pose);
  return true;
}

std::vector<HostFace> ToHostFaces(const std::vector<FaceLandmarks>& faces, cv::Size size) {
  std::vector<HostFace> out;
  // At least 1, so an empty size cannot divide by zero.
  const float w = static_cast<float>(std::max(size.width, 1));
  const float h = static_cast<float>(std::max(size.height, 1));
  for (const FaceLandmarks& face : faces) {
    HostFace host;
    host.yaw = face.pose.yaw;
    host.pitch = face.pose.pitch;
    host.roll = face.pose.roll;
    host.faceID = static_cast<int>(out.size()) + 1;
    for (int i = 0; i < kLandmarkCount; ++i) {
      // Pixel centres sit on integer coordinates; pixel i covers [i, i + 1) of the texture.
      host.points[2 * i] = (face.points[i].x + 0.5f) / w;
      // In a picture 100 high, row 0 gives 0.995 and row 99 gives 0.005. Points beyond the
      // picture's edge are not clamped and fall outside 0..1.
      host.points[2 * i + 1] = 1.0f - (face.points[i].y + 0.5f) / h;
    }
    out.push_back(host);
  }
  return out;
}

bool DetectHostFaces(const uint8_t* rgba, int width, int height, std::vector<HostFace>& faces,
                     std::string& error, LandmarkModel model) {
  faces.clear();
  // Widened before multiplying: 70000 x 70000 would overflow a 32-bit int and could slip past the
  // limit.
  if (rgba == nullptr || width <= 0 || height <= 0 ||
      static_cast<int64_t>(width) * height > kMaxPixels) {
    error = "face detection: no picture or an absurd size " + std::to_string(width) + " x " +
            std::to_string(height);
    return false;
  }
  // Wraps the caller's pixels without copying; the const_cast holds because they are only read,
  // and the flip works on the converted copy.
  const cv::Mat bottomUp(height, width, CV_8UC4, const_cast<uint8_t*>(rgba));
  cv::Mat bgr;
  cv::cvtColor(bottomUp, bgr, cv::COLOR_RGBA2BGR);
  cv::flip(bgr, bgr, 0);
  std::vector<FaceLandmarks> found;
  if (!DetectFaceLandmarks(bgr, found, error, model)) return false;
  faces = ToHostFaces(found, bgr.size());
  return true;
}

}  // namespace vesk::host::vision
