#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_types.h"

namespace vesk::host::vision {

// The engine reads at most three faces from the host.
constexpr int kMaxHostFaces = 3;

// Who finds the landmarks: dlib's detector and 68-point model (about half a second to
// load; its points follow small changes of a face's shape most closely, so it is the
// default here, where faces are measured), or the face networks (a detector and a
// 468-point landmark network, loaded in milliseconds: a single photo's faces cost a
// twentieth), which fall back to dlib when their files are missing.
enum class LandmarkModel { kDlib, kNetwork };

// "network" or "dlib"; false for anything else.
bool ParseLandmarkModel(const std::string& text, LandmarkModel& model);
// The one that runs when `model` is asked for: "network" or "dlib".
std::string LandmarkModelName(LandmarkModel model);

// Faces of a picture (8-bit grey, BGR or BGRA, top row first, as OpenCV loads it), largest
// first, at most kMaxHostFaces, with the engine's 106 landmarks and the head pose. An empty
// list is a valid answer; false (with `error`) only when the detector cannot run. `ran`,
// when given, gets the one that ran.
bool DetectFaceLandmarks(const cv::Mat& picture, std::vector<FaceLandmarks>& faces,
                         std::string& error, LandmarkModel model = LandmarkModel::kDlib,
                         LandmarkModel* ran = nullptr);

// The host's form of the faces of a picture of `size`: landmarks normalised along the
// picture's texture axes with y up, faceID 1, 2, ... in order.
std::vector<HostFace> ToHostFaces(const std::vector<FaceLandmarks>& faces, cv::Size size);

// The same for the engine's own read-back: tightly packed RGBA8 pixels, bottom row first.
// Rejects empty or absurd sizes (false, `error` set).
bool DetectHostFaces(const uint8_t* rgba, int width, int height, std::vector<HostFace>& faces,
                     std::string& error, LandmarkModel model = LandmarkModel::kDlib);

}  // namespace vesk::host::vision
