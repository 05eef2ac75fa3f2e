#include "vision/face_network.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <opencv2/imgproc.hpp>

#include "vision/face_anchors.h"
#include "vision/tflite_network.h"

namespace vesk::host::vision {
namespace {

constexpr float kMinDetectionScore = 0.5f;
constexpr float kMergeOverlap = 0.3f;
// The landmark network reads a square crop this much larger than the face.
constexpr float kCropScale = 1.5f;
constexpr int kMeshInput = 192;
// Below this the landmark network says the crop holds no face (its second output, a logit).
constexpr float kMinFacePresence = 0.5f;
// A detection whose landmarks put an eye, the nose or the mouth further than this (in eye
// distances) from the detector's key points is not that face: faces found on the sample
// photos and composites, small, turned or cut by the edge, stay under 0.35.
constexpr float kMostKeyPointDisagreement = 0.6f;
// Two readings whose points' boxes share this much of the smaller box are one face: faces
// do not nest, and a false reading inside a face (the officer turned by 45 degrees gave
// one on her cheek and chin) is smaller than the face it sits in.
constexpr float kSameFaceOverlap = 0.5f;
// Detections read per face asked for, so that a duplicate read first cannot crowd out a face.
constexpr int kCandidatesPerFace = 2;
// Crops are read from a copy shrunk so that the crop is at most this many times the
// network's input: bilinear sampling of a much larger crop would alias.
constexpr float kMostCropOversampling = 1.5f;
// The detector's views: the whole picture, and quarters of this share of its side.
constexpr float kQuarterView = 0.6f;
// A face of a level's views is at most this share of a view: found whole in the level
// above otherwise; neighbouring views share this much of their side.
constexpr float kLargestFaceInView = 0.2f;
// Faces with boxes under this many pixels are too small to edit (eyes under 16 pixels
// apart): the search goes no deeper for them.
constexpr float kSmallestEditableFace = 40.0f;
// The search goes no deeper for faces under this share of the largest face found.
constexpr float kGroupFaceShare = 0.25f;
// The detector's copy of the picture is at most this long: a quarter view of it is then
// twice the detector's input, shrunk to it by bilinear sampling without aliasing.
constexpr double kDetectionLongSide = 2.0 * kDetectorInput / kQuarterView;

struct Networks {
  Networks();
  std::string error;
  std::unique_ptr<TfliteNetwork> detector;
  std::unique_ptr<TfliteNetwork> mesh;
  std::mutex runLock;
};

Networks::Networks() {
  const std::string folder = FaceNetworkFolder();
  detector = TfliteNetwork::Load(folder + "/face_detection_short_range.tflite", "face network", error);
  if (detector && (detector->InputShape() != std::vector<int>{1, kDetectorInput, kDetectorInput, 3} ||
                   detector->OutputCount() != 2 ||
                   detector->OutputShape(0) != std::vector<int>{1, kDetectorAnchors, kDetectorValues} ||
                   detector->OutputShape(1) != std::vector<int>{1, kDetectorAnchors, 1})) {
    error = folder + "/face_detection_short_range.tflite: not the face detector this host reads";
    detector.reset();
  }
  if (detector) mesh = TfliteNetwork::Load(folder + "/face_landmark.tflite", "face network", error);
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

// A part of the picture, shrunk by area averaging when asked: its pixels, and how its
// continuous coordinates relate to the picture's (pixel i covers [i, i + 1)).
struct Region {
  cv::Mat pixels;
  cv::Point2f origin;      // the region's (0, 0) in the picture
  double kx = 1, ky = 1;   // region units per picture unit

  // A picture pixel coordinate (centres on integers) as a region pixel coordinate.
  cv::Point2d ToRegion(cv::Point2f p) const {
    return {(p.x + 0.5 - origin.x) * kx - 0.5, (p.y + 0.5 - origin.y) * ky - 0.5};
  }
};

// The part of `bgr` under `want` (continuous picture coordinates), shrunk by `scale` when
// that is under 1. Only that part is shrunk, so a face in a large photo costs little.
Region RegionOf(const cv::Mat& bgr, const cv::Rect2f& want, double scale) {
  const cv::Rect whole(0, 0, bgr.cols, bgr.rows);
  cv::Rect rect = cv::Rect(cv::Point(static_cast<int>(std::floor(want.x)), static_cast<int>(std::floor(want.y))),
                           cv::Point(static_cast<int>(std::ceil(want.br().x)), static_cast<int>(std::ceil(want.br().y)))) &
                  whole;
  if (rect.empty()) rect = cv::Rect(0, 0, 1, 1);  // all outside: reads as black anyway
  Region region;
  region.origin = rect.tl();
  if (scale >= 1.0) {
    region.pixels = bgr(rect);
    return region;
  }
  const cv::Size size(std::max(1, static_cast<int>(std::lround(rect.width * scale))),
                      std::max(1, static_cast<int>(std::lround(rect.height * scale))));
  cv::resize(bgr(rect), region.pixels, size, 0, 0, cv::INTER_AREA);
  region.kx = static_cast<double>(size.width) / rect.width;
  region.ky = static_cast<double>(size.height) / rect.height;
  return region;
}

// Runs the landmark network on `crop` of `bgr`. False when the network says the crop
// holds no face, or (with `failed` and `error` set) when it cannot run.
bool ReadMesh(TfliteNetwork& mesh, const cv::Mat& bgr, const Crop& crop, MeshPoints& points, std::string& error,
              bool& failed) {
  // The crop's square turned by any angle lies within this box; it is read from a copy
  // shrunk so that the crop is at most kMostCropOversampling times the network's input.
  const float reach = crop.side * 0.7072f;
  const Region region = RegionOf(bgr, {crop.centre.x - reach, crop.centre.y - reach, 2 * reach, 2 * reach},
                                 kMostCropOversampling * kMeshInput / crop.side);
  // Crop pixel (u, v) reads the region at the crop's point (u + 0.5, v + 0.5).
  const cv::Point2d origin = region.ToRegion(crop.ToPicture({0.5f, 0.5f}));
  const cv::Point2d ex = region.ToRegion(crop.ToPicture({1.5f, 0.5f})) - origin;
  const cv::Point2d ey = region.ToRegion(crop.ToPicture({0.5f, 1.5f})) - origin;
  const cv::Matx23d toRegion(ex.x, ey.x, origin.x, ex.y, ey.y, origin.y);
  cv::Mat patch, rgb, input;
  cv::warpAffine(region.pixels, patch, toRegion, cv::Size(kMeshInput, kMeshInput),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::cvtColor(patch, rgb, cv::COLOR_BGR2RGB);
  rgb.convertTo(input, CV_32FC3, 1.0 / 255.0);  // the landmark network reads 0..1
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
  const double k = kDetectorInput / view.width;
  // Shrunk by areas to twice the input first, then placed by bilinear sampling.
  const Region region = RegionOf(bgr, view, 2 * k);
  // Region pixel p is the picture's continuous point origin + (p + 0.5) / kx, which is
  // the input's continuous point k * (that - view.x).
  const double ax = k / region.kx, ay = k / region.ky;
  const cv::Matx23d toInput(ax, 0, k * (region.origin.x - view.x) + 0.5 * ax - 0.5, 0, ay,
                            k * (region.origin.y - view.y) + 0.5 * ay - 0.5);
  cv::Mat placed, rgb, input;
  cv::warpAffine(region.pixels, placed, toInput, cv::Size(kDetectorInput, kDetectorInput), cv::INTER_LINEAR,
                 cv::BORDER_CONSTANT, cv::Scalar::all(0));
  cv::cvtColor(placed, rgb, cv::COLOR_BGR2RGB);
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

// The box around a face's points.
cv::Rect2f Extent(const MeshPoints& points) {
  cv::Point2f lo = points[0], hi = points[0];
  for (const cv::Point2f& p : points) lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)}, hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  return {lo, hi};
}

// How far the detector's eyes, nose tip and mouth lie from the landmark network's, the
// largest of the four in eye distances of the landmarks.
float KeyPointDisagreement(const DetectedFace& detected, const MeshPoints& points) {
  const auto mid = [&](int a, int b) { return (points[a] + points[b]) * 0.5f; };
  const cv::Point2f rightEye = mid(33, 133), leftEye = mid(263, 362);
  const std::pair<FaceKeyPoint, cv::Point2f> pairs[] = {{FaceKeyPoint::kRightEye, rightEye},
                                                        {FaceKeyPoint::kLeftEye, leftEye},
                                                        {FaceKeyPoint::kNoseTip, points[1]},
                                                        {FaceKeyPoint::kMouth, mid(13, 14)}};
  const float eyes = std::max(1.0f, static_cast<float>(cv::norm(leftEye - rightEye)));
  float worst = 0;
  for (const auto& [key, point] : pairs) {
    worst = std::max(worst, static_cast<float>(cv::norm(detected.keyPoints[static_cast<int>(key)] - point)) / eyes);
  }
  return worst;
}

// `picture` shrunk by areas by `shrink` (at most 1), and the factors back to it.
cv::Mat Shrunk(const cv::Mat& picture, double shrink) {
  if (shrink >= 1.0) return picture;
  cv::Mat small;
  cv::resize(picture, small, cv::Size(std::max(1, static_cast<int>(std::lround(picture.cols * shrink))),
                                      std::max(1, static_cast<int>(std::lround(picture.rows * shrink)))),
             0, 0, cv::INTER_AREA);
  return small;
}

// Adds the faces the detector finds in `view` (the picture's continuous coordinates) of
// `copy` (the picture shrunk) to `found`, in the picture's coordinates; a face already
// there (found in an overlapping view) keeps the better answer.
bool DetectInView(TfliteNetwork& detector, const cv::Mat& copy, cv::Size picture, const cv::Rect2f& view,
                  std::vector<DetectedFace>& found, std::string& error) {
  const float kx = static_cast<float>(copy.cols) / picture.width, ky = static_cast<float>(copy.rows) / picture.height;
  std::vector<DetectedFace> more;
  if (!Detect(detector, copy, {view.x * kx, view.y * ky, view.width * kx, view.height * ky}, more, error)) return false;
  const auto back = [&](cv::Point2f p) { return cv::Point2f(p.x / kx, p.y / ky); };
  for (DetectedFace face : more) {
    face.box = cv::Rect2f(back(face.box.tl()), back(face.box.br()));
    for (cv::Point2f& p : face.keyPoints) p = back(p);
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
  return true;
}

// The detector's answers for `bgr`, in its continuous coordinates. The detector's view is
// 128 pixels and finds faces from about a ninth of it to the whole: the whole picture as
// one centred square first; then, unless that found as many faces as asked for,
// overlapping views of 0.6 its side, of 0.6 of that, and so on, neighbours sharing a fifth
// of a view so that a face too small for the level above lies whole in one view. The
// search stops where faces would be too small to edit, or under a quarter of the largest
// face found (a group's faces are of a size; a portrait needs no search for faces a tenth
// of its own).
bool DetectAll(TfliteNetwork& detector, const cv::Mat& bgr, int maxFaces, std::vector<DetectedFace>& found,
               std::string& error) {
  found.clear();
  const float side = static_cast<float>(std::max(bgr.cols, bgr.rows));
  const cv::Rect2f whole((bgr.cols - side) / 2, (bgr.rows - side) / 2, side, side);
  const cv::Rect2f picture(0, 0, static_cast<float>(bgr.cols), static_cast<float>(bgr.rows));
  // The first two levels read one copy, shrunk to what the second needs.
  const cv::Mat first = Shrunk(bgr, kDetectionLongSide / side);
  if (!DetectInView(detector, first, bgr.size(), whole, found, error)) return false;
  float view = side;
  for (int n = 1; static_cast<int>(found.size()) < maxFaces; ++n) {
    view *= kQuarterView;
    float largest = 0;
    for (const DetectedFace& f : found) largest = std::max({largest, f.box.width, f.box.height});
    if (n >= 2 && (kLargestFaceInView * view < kSmallestEditableFace || kLargestFaceInView * view < kGroupFaceShare * largest)) break;
    const cv::Mat copy = n == 1 ? first : Shrunk(bgr, 2.0 * kDetectorInput / view);
    const int grid = 1 + static_cast<int>(std::ceil((side - view) / ((1.0f - kLargestFaceInView) * view) - 1e-4f));
    const float step = (side - view) / static_cast<float>(grid - 1);
    for (int i = 0; i < grid * grid; ++i) {
      const cv::Rect2f rect(whole.x + static_cast<float>(i % grid) * step, whole.y + static_cast<float>(i / grid) * step, view, view);
      if ((rect & picture).area() <= 0) continue;  // beside a long picture, in the square's margin
      if (!DetectInView(detector, copy, bgr.size(), rect, found, error)) return false;
    }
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
  std::vector<DetectedFace> found;
  if (!DetectAll(*networks.detector, bgr, maxFaces, found, error)) return false;
  std::sort(found.begin(), found.end(), [](const DetectedFace& a, const DetectedFace& b) { return a.box.area() > b.box.area(); });

  const auto read = [&](const Crop& crop, MeshPoints& points, bool& failed) {
    return ReadMesh(*networks.mesh, bgr, crop, points, error, failed);
  };
  // A detection is a face when both readings see one, the landmarks put the eyes, nose and
  // mouth where the detector did, and it is not a face already found: a loose box beside
  // a face (a badge below it, a box twice its size around it) is framed onto that face by
  // the readings. Of two such, the one whose landmarks agree better with its detection
  // stays; so a few more detections than asked for are read.
  std::vector<float> disagreement;
  for (const DetectedFace& d : found) {
    if (static_cast<int>(faces.size()) >= maxFaces && &d - found.data() >= kCandidatesPerFace * maxFaces) break;
    MeshFace face;
    face.box = d.box;
    face.score = d.score;
    bool failed = false;
    const Crop first = CropFromDetection(d.box, d.keyPoints[static_cast<int>(FaceKeyPoint::kRightEye)],
                                         d.keyPoints[static_cast<int>(FaceKeyPoint::kLeftEye)]);
    MeshPoints firstPoints;
    const bool seen = read(first, firstPoints, failed) && read(CropFromPoints(firstPoints), face.points, failed);
    if (failed) {
      faces.clear();
      return false;
    }
    if (!seen) continue;
    const float off = KeyPointDisagreement(d, face.points);
    if (off > kMostKeyPointDisagreement) continue;
    const cv::Rect2f extent = Extent(face.points);
    const auto same = std::find_if(faces.begin(), faces.end(), [&](const MeshFace& f) {
      const cv::Rect2f other = Extent(f.points);
      const float common = (other & extent).area();
      return common > kSameFaceOverlap * std::min(other.area(), extent.area());
    });
    if (same == faces.end()) {
      faces.push_back(face);
      disagreement.push_back(off);
    } else if (const size_t k = same - faces.begin(); off < disagreement[k]) {
      faces[k] = face;
      disagreement[k] = off;
    }
  }
  std::stable_sort(faces.begin(), faces.end(), [](const MeshFace& a, const MeshFace& b) { return a.box.area() > b.box.area(); });
  if (static_cast<int>(faces.size()) > maxFaces) faces.resize(maxFaces);
  return true;
}

}  // namespace vesk::host::vision
