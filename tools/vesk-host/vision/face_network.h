#pragma once

#include <array>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vesk::host::vision {

// The face mesh's point count: 468 points over the whole face, in the network's order.
constexpr int kMeshPointCount = 468;
using MeshPoints = std::array<cv::Point2f, kMeshPointCount>;

// One face found by the networks, in the pixels of the picture (top row first, pixel
// centres on integer coordinates).
struct MeshFace {
  cv::Rect2f box;     // the detector's face rectangle
  float score = 0;    // the detector's confidence, 0..1
  MeshPoints points;  // the landmark network's 468 points
};

// Where the two face networks are looked for: $VESK_FACE_MODELS (a folder) when set,
// otherwise ${XDG_CACHE_HOME:-~/.cache}/vesk/models; scripts/fetch_model.sh puts them there.
std::string FaceNetworkFolder();

// True when both networks load and build (once per process, on first use, then kept);
// false with `error` saying why not.
bool FaceNetworksAvailable(std::string& error);

// Faces of an 8-bit BGR picture, largest first, at most `maxFaces`: the detector finds
// them on the whole picture (and, when it finds fewer than `maxFaces` there, on levels of
// smaller overlapping views, for faces too small for its 128-pixel view), then the
// landmark network reads each face from a crop turned upright by the eye line, twice: the
// second crop is framed by the first answer. A detection is dropped when either reading
// sees no face, when the landmarks' eyes, nose and mouth are not where the detector put
// them, or when it is a face already found. False with `error` set when the networks are
// unavailable or fail; an empty list is a valid answer. Calls are serialised.
bool FindMeshFaces(const cv::Mat& bgr, int maxFaces, std::vector<MeshFace>& faces, std::string& error);

}  // namespace vesk::host::vision
