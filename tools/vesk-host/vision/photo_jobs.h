#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/face_landmarks.h"
#include "vision/person_segmentation.h"

namespace vesk::host::vision {

// Exit codes of the host's vision commands.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;        // bad command line
constexpr int kExitBadPhoto = 2;     // photo missing, unreadable or corrupt
constexpr int kExitNoFace = 3;       // the photo was read but holds no face
constexpr int kExitWriteFailed = 4;  // the output could not be written
constexpr int kExitInternal = 5;     // the detector or the segmentation could not run

// The command line of a photo command: "PHOTO -o OUTPUT" in any order ("--output" too),
// or "-h" / "--help". argv[0] is the command's own name and is skipped.
struct PhotoCommandLine {
  std::string photo;
  std::string output;
  bool help = false;
};
bool ParsePhotoCommandLine(int argc, const char* const* argv, PhotoCommandLine& line,
                           std::string& error);

// Reads a photo as the session runner does (8-bit BGR, top row first, orientation tag
// applied). False with `error` set when the file is missing or not a picture.
bool LoadPhoto(const std::string& path, cv::Mat& bgr, std::string& error);

// Detects the faces of `photo` with `model` and writes the faces file to `output`
// (atomically). With no face, writes {"faces":[]} and returns kExitNoFace. `message` gets
// one line for the user, naming the model that ran (and why the networks did not, when
// they were asked for and are unavailable).
int WriteFacesFile(const std::string& photo, const std::string& output, std::string& message,
                   LandmarkModel model = LandmarkModel::kDlib);

// Writes the person mask of `photo` to `output` (a .png name) as a PNG of the photo's size,
// atomically. The mask is in all four channels (white and opaque = person), so whichever
// channel a shader reads holds it. With no face, writes nothing and returns kExitNoFace.
// `message` names the segmenter that ran (and why the network did not, on a fallback).
int WriteMaskFile(const std::string& photo, const std::string& output, std::string& message,
                  SegmenterChoice segmenter = SegmenterChoice::kAuto);

// The masks of several photos in one process, so the models load once: each goes to
// `folder`/<the photo's file name without its extension>.png, as WriteMaskFile writes it.
// Every photo is tried, and `messages` gets one line for each. Returns kExitOk when all
// were written, otherwise the first failure's code; two photos that would write the same
// file are refused (kExitUsage) before anything is done.
int WriteMaskFiles(const std::vector<std::string>& photos, const std::string& folder,
                   std::vector<std::string>& messages, SegmenterChoice segmenter = SegmenterChoice::kAuto);

}  // namespace vesk::host::vision
