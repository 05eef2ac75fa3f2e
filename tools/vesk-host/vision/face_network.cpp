#include "vision/face_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "vision/face_anchors.h"
#include "vision/tflite_network.h"

namespace vesk::host::vision {
namespace {

constexpr std::uintmax_t kMaxModelBytes = 64u << 20;
constexpr float kMinDetectionScore = 0.5f;
constexpr float kMergeOverlap = 0.3f;
// The landmark network reads a square crop this much larger than the face.
constexpr float kCropScale = 1.5f;
constexpr int kMeshInput = 192;
// Below this the landmark network says the crop holds no face (its second output, a logit).
constexpr float kMinFacePresence = 0.5f;
// Crops are read from a copy shrunk so that the crop is at most this many times the
// network's input: bilinear sampling of a much larger crop would alias.
constexpr float kMostCropOversampling = 1.5f;

std::unique_ptr<TfliteNetwork> LoadNetwork(const std::string& path, std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxModelBytes) {
    error = "no face network at " + path + " (scripts/fetch_model.sh fetches it)";
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  if (bytes.size() != size) {
    error = "cannot read the face network at " + path;
    return nullptr;
  }
  const std::optional<TfliteModel> model = TfliteModel::Parse(std::move(bytes), error);
  std::unique_ptr<TfliteNetwork> network = model ? TfliteNetwork::Create(*model, error) : nullptr;
  if (!network) error = path + ": " + error;
  return network;
}

struct Networks {
  Networks();
  std::string error;
  std::unique_ptr<TfliteNetwork> detector;
  std::unique_ptr<TfliteNetwork> mesh;
  std::mutex runLock;
};

Networks::Networks() {
  const std::string folder = FaceNetworkFolder();
  detector = LoadNetwork(folder + "/face_detection_short_range.tflite", error);
  if (detector && (detector->InputShape() != std::vector<int>{1, kDetectorInput, kDetectorInput, 3} ||
                   detector->OutputCount() != 2 ||
                   detector->OutputShape(0) != std::vector<int>{1, kDetectorAnchors, kDetectorValues} ||
                   detector->OutputShape(1) != std::vector<int>{1, kDetectorAnchors, 1})) {
    error = folder + "/face_detection_short_range.tflite: not the face detector this host reads";
    detector.reset();
  }
  if (detector) mesh = LoadNetwork(folder + "/face_landmark.tflite", error);
  if (mesh && (mesh->InputShape() != std::vector<int>{1, kMeshInput, kMeshInput, 3} || mesh->OutputCount() != 2 ||
               mesh->OutputShape(0) != std::vector<int>{1, 1, 1, 3 * kMeshPointCount} ||
               mesh->OutputShape(1) != std::vector<int>{1, 1, 1, 1})) {
    error = folder + "/face_landmark.tflite: not the 468-point landmark network this host reads";
    mesh.reset();
  }
  if (!mesh) detector.reset();
}

Networks& Shared() {
  static Networks networks;
  return networks;
}

// A square crop of the picture turned by `angle` (radians, the picture's y down): the
// crop's x axis runs along (cos, sin). `centre` and `side` in continuous picture
// coordinates (pixel i covers [i, i + 1)).
struct Crop {
  cv::Point2f centre;
  float side = 0;
  float angle = 0;

  // Continuous crop coordinates (0..kMeshInput) to picture pixel coordinates.
  cv::Point2f ToPicture(cv::Point2f p) const {
    const float k = side / kMeshInput, c = std::cos(angle), s = std::sin(angle);
    const cv::Point2f d = (p - cv::Point2f(kMeshInput / 2.0f, kMeshInput / 2.0f)) * k;
    return centre + cv::Point2f(c * d.x - s * d.y, s * d.x + c * d.y) - cv::Point2f(0.5f, 0.5f);
  }
};

// The face's crop from the detector: around its box, upright along the eye line.
Crop CropFromDetection(const cv::Rect2f& box, cv::Point2f rightEye, cv::Point2f leftEye) {
  const cv::Point2f eyes = leftEye - rightEye;
  return {(box.tl() + box.br()) * 0.5f, kCropScale * std::max(box.width, box.height), std::atan2(eyes.y, eyes.x)};
}

// The face's crop from its points (pixel coordinates): upright along the eye corners 33
// and 263, around the points' extent in that frame.
Crop CropFromPoints(const MeshPoints& points) {
  const cv::Point2f eyes = points[263] - points[33];
  const float angle = std::atan2(eyes.y, eyes.x), c = std::cos(angle), s = std::sin(angle);
  float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
  for (const cv::Point2f& p : points) {
    const float u = c * p.x + s * p.y, v = -s * p.x + c * p.y;
    lo[0] = std::min(lo[0], u), hi[0] = std::max(hi[0], u);
    lo[1] = std::min(lo[1], v), hi[1] = std::max(hi[1], v);
  }
  const float u = (lo[0] + hi[0]) / 2, v = (lo[1] + hi[1]) / 2;
  const cv::Point2f centre(c * u - s * v + 0.5f, s * u + c * v + 0.5f);
  return {centre, kCropScale * std::max(hi[0] - lo[0], hi[1] - lo[1]), angle};
}

// Runs the landmark network on `crop` of `rgb` (CV_32FC3, 0..1). False when the network
// says the crop holds no face.
bool ReadMesh(TfliteNetwork& mesh, const cv::Mat& rgb, const Crop& crop, MeshPoints& points, std::string& error,
              bool& failed) {
  // Crop pixel (u, v) reads the picture at ToPicture(u + 0.5, v + 0.5).
  const cv::Point2f origin = crop.ToPicture({0.5f, 0.5f});
  const cv::Point2f ex = crop.ToPicture({1.5f, 0.5f}) - origin, ey = crop.ToPicture({0.5f, 1.5f}) - origin;
  const cv::Matx23d toPicture(ex.x, ey.x, origin.x, ex.y, ey.y, origin.y);
  cv::Mat input;
  cv::warpAffine(rgb, input, toPicture, cv::Size(kMeshInput, kMeshInput), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_CONSTANT, cv::Scalar::all(0));
  std::vector<float> values(3 * kMeshPointCount);
  float presence = 0;
  const std::span<float> outputs[] = {values, {&presence, 1}};
  if (!mesh.Run({input.ptr<float>(), input.total() * 3}, outputs, error)) {
    failed = true;
    return false;
  }
  if (1.0f / (1.0f + std::exp(-presence)) < kMinFacePresence) return false;
  for (int i = 0; i < kMeshPointCount; ++i) points[i] = crop.ToPicture({values[3 * i], values[3 * i + 1]});
  return true;
}

// Faces the detector finds in the square region `view` of `bgr` (continuous picture
// coordinates; may reach past the picture, which reads as black), in picture pixels.
bool Detect(TfliteNetwork& detector, const cv::Mat& bgr, const cv::Rect2f& view, std::vector<DetectedFace>& found,
            std::string& error) {
  const float k = kDetectorInput / view.width;
  const cv::Matx23d toInput(k, 0, -view.x * k + 0.5 * k - 0.5, 0, k, -view.y * k + 0.5 * k - 0.5);
  cv::Mat region, rgb, input;
  // Shrink by areas first when the view is much larger than the input, then place it.
  const double shrink = std::min(1.0, 2.0 * kDetectorInput / view.width);
  cv::Mat source = bgr;
  cv::Matx23d map = toInput;
  if (shrink < 1.0) {
    cv::resize(bgr, source, cv::Size(), shrink, shrink, cv::INTER_AREA);
    const double kx = static_cast<double>(source.cols) / bgr.cols, ky = static_cast<double>(source.rows) / bgr.rows;
    // A shrunk pixel i covers [i / kx, (i + 1) / kx) of the picture.
    const double a = k / kx, b = k / ky;
    map = cv::Matx23d(a, 0, -view.x * k + 0.5 * a - 0.5, 0, b, -view.y * k + 0.5 * b - 0.5);
  }
  cv::warpAffine(source, region, map, cv::Size(kDetectorInput, kDetectorInput), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(0));
  cv::cvtColor(region, rgb, cv::COLOR_BGR2RGB);
  rgb.convertTo(input, CV_32FC3, 2.0 / 255.0, -1.0);  // the detector reads -1..1
  std::vector<float> values(kDetectorAnchors * kDetectorValues), scores(kDetectorAnchors);
  const std::span<float> outputs[] = {values, scores};
  if (!detector.Run({input.ptr<float>(), input.total() * 3}, outputs, error)) return false;
  found = DecodeFaces(scores, values, kMinDetectionScore, kMergeOverlap);
  const auto toPicture = [&](cv::Point2f p) { return cv::Point2f(view.x + p.x * view.width, view.y + p.y * view.height); };
  for (DetectedFace& face : found) {
    face.box = cv::Rect2f(toPicture(face.box.tl()), toPicture(face.box.br()));
    for (cv::Point2f& p : face.keyPoints) p = toPicture(p);
  }
  return true;
}

}  // namespace

std::string FaceNetworkFolder() {
  if (const char* path = std::getenv("VESK_FACE_MODELS"); path && *path) return path;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/vesk/models";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/vesk/models";
  return ".cache/vesk/models";
}

bool FaceNetworksAvailable(std::string& error) {
  Networks& networks = Shared();
  if (!networks.mesh) error = networks.error;
  return networks.mesh != nullptr;
}

bool FindMeshFaces(const cv::Mat& bgr, int maxFaces, std::vector<MeshFace>& faces, std::string& error) {
  faces.clear();
  Networks& networks = Shared();
  if (!networks.mesh) {
    error = networks.error;
    return false;
  }
  if (bgr.empty() || bgr.type() != CV_8UC3) {
    error = "the face networks need an 8-bit colour picture";
    return false;
  }
  std::lock_guard lock(networks.runLock);
  // The whole picture as one square view, centred; then, unless that already found as
  // many faces as asked for, overlapping quarters of it (the detector's view is 128
  // pixels: smaller faces of a group are found there; each view costs a few milliseconds).
  const float side = static_cast<float>(std::max(bgr.cols, bgr.rows));
  const cv::Rect2f whole((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side);
  std::vector<DetectedFace> found;
  if (!Detect(*networks.detector, bgr, whole, found, error)) return false;
  if (static_cast<int>(found.size()) < maxFaces) {
    const float quarter = 0.6f * side;
    for (int k = 0; k < 4; ++k) {
      const cv::Rect2f view(whole.x + (k % 2) * (side - quarter), whole.y + (k / 2) * (side - quarter), quarter, quarter);
      std::vector<DetectedFace> more;
      if (!Detect(*networks.detector, bgr, view, more, error)) return false;
      // A face in the overlap of two quarters is found twice: keep the better one.
      for (const DetectedFace& face : more) {
        const auto same = std::find_if(found.begin(), found.end(), [&](const DetectedFace& f) {
          const float common = (f.box & face.box).area();
          return common > kMergeOverlap * (f.box.area() + face.box.area() - common);
        });
        if (same == found.end()) {
          found.push_back(face);
        } else if (face.score > same->score) {
          *same = face;
        }
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const DetectedFace& a, const DetectedFace& b) { return a.box.area() > b.box.area(); });

  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  rgb.convertTo(rgb, CV_32FC3, 1.0 / 255.0);
  std::vector<std::pair<float, cv::Mat>> shrunk;  // copies of the picture by scale, made once
  const auto pictureFor = [&](Crop& crop) -> const cv::Mat& {
    const float k = std::min(1.0f, kMostCropOversampling * kMeshInput / crop.side);
    if (k >= 1.0f) return rgb;
    // Power-of-two steps, so faces of similar sizes share a copy.
    const float step = std::exp2(std::floor(std::log2(k)));
    auto it = std::find_if(shrunk.begin(), shrunk.end(), [&](const auto& s) { return s.first == step; });
    if (it == shrunk.end()) {
      cv::Mat small;
      cv::resize(rgb, small, cv::Size(), step, step, cv::INTER_AREA);
      shrunk.emplace_back(step, small);
      it = shrunk.end() - 1;
    }
    crop.centre *= step;
    crop.side *= step;
    return it->second;
  };
  const auto read = [&](Crop crop, MeshPoints& points, bool& failed) {
    const float side = crop.side;
    const cv::Mat& picture = pictureFor(crop);
    const float back = side / crop.side;
    if (!ReadMesh(*networks.mesh, picture, crop, points, error, failed)) return false;
    // Back from the shrunk copy's pixels (centres at integers) to the picture's.
    for (cv::Point2f& p : points) p = (p + cv::Point2f(0.5f, 0.5f)) * back - cv::Point2f(0.5f, 0.5f);
    return true;
  };
  for (const DetectedFace& d : found) {
    if (static_cast<int>(faces.size()) >= maxFaces) break;
    MeshFace face;
    face.box = d.box;
    face.score = d.score;
    bool failed = false;
    const Crop first = CropFromDetection(d.box, d.keyPoints[static_cast<int>(FaceKeyPoint::kRightEye)],
                                         d.keyPoints[static_cast<int>(FaceKeyPoint::kLeftEye)]);
    if (!read(first, face.points, failed)) {
      if (failed) return false;
      continue;
    }
    MeshPoints refined;
    if (read(CropFromPoints(face.points), refined, failed)) face.points = refined;
    if (failed) return false;
    faces.push_back(face);
  }
  return true;
}

}  // namespace vesk::host::vision
