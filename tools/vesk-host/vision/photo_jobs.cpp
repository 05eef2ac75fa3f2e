/*
 * Turns a photo on disk into a faces file or a person mask, with an exit code and a line of text
 * for the user as the outcome. Both jobs run the same path: load the photo, detect the faces,
 * build the whole output in memory, then write it atomically. The first step that fails ends the
 * job and decides its code. A batch settles all its output names first, then runs the single-photo
 * mask job on each in order.
 */
#include "vision/photo_jobs.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/atomic_file.h"
#include "vision/face_landmarks.h"
#include "vision/face_network.h"
#include "vision/faces_json.h"

namespace vesk::host::vision {

bool ParsePhotoCommandLine(int argc, const char* const* argv, PhotoCommandLine& line,
                           std::string& error) {
  line = PhotoCommandLine{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      line.help = true;
    } else if (arg == "-o" || arg == "--output") {
      if (i + 1 >= argc) {
        error = arg + " needs a file name";
        return false;
      }
      if (!line.output.empty()) {
        error = "more than one output";
        return false;
      }
      // The next argument is taken whatever it looks like, so "-o -x.png" names the file "-x.png"
      // and is not an unknown option.
      line.output = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (line.photo.empty()) {
      line.photo = arg;
    } else {
      error = "more than one photo: " + arg;
      return false;
    }
  }
  // Help excuses missing names only: the loop has already read the whole line, so an unknown
  // option beside -h still fails.
  if (line.help) return true;
  if (line.photo.empty() || line.output.empty()) {
    error = line.photo.empty() ? "no photo given" : "no output given (-o FILE)";
    return false;
  }
  return true;
}

bool LoadPhoto(const std::string& path, cv::Mat& bgr, std::string& error) {
  bgr.release();
  std::error_code ec;
  // The error-code overload reports a failed lookup as false instead of throwing, so an
  // unreachable path ends here just as a folder does.
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    error = "no photo at \"" + path + "\"";
    return false;
  }
  try {
    bgr = cv::imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    bgr.release();
  }
  // Data that imread cannot decode gives an empty matrix, and the catch above empties it too, so
  // one test covers both.
  if (bgr.empty()) {
    error = "\"" + path + "\" is not a readable picture";
    return false;
  }
  return true;
}

int WriteFacesFile(const std::string& photo, const std::string& output, std::string& message,
                   LandmarkModel model) {
  cv::Mat bgr;
  if (!LoadPhoto(photo, bgr, message)) return kExitBadPhoto;
  std::vector<FaceLandmarks> faces;
  // Starts as the model asked for, so a difference after detection means another one ran, and the
  // message below explains the switch.
  LandmarkModel ran = model;
  if (!DetectFaceLandmarks(bgr, faces, message, model, &ran)) return kExitInternal;
  const std::string text = FacesToJson(ToHostFaces(faces, bgr.size()));
  if (!WriteFileAtomically(output, text, message)) return kExitWriteFailed;
  std::string by = " by " + LandmarkModelName(ran);
  if (std::string why; ran != model && !FaceNetworksAvailable(why)) by += " (the face networks are unavailable: " + why + ")";
  message = faces.empty() ? "no face in " + photo + by + "; wrote an empty list to " + output
                          : std::to_string(faces.size()) + " face(s) in " + photo + by + " -> " + output;
  // An empty list has been written by now; only the code tells a photo without faces from one with
  // some.
  return faces.empty() ? kExitNoFace : kExitOk;
}

int WriteMaskFile(const std::string& photo, const std::string& output, std::string& message,
                  SegmenterChoice segmenter) {
  // Checked before the photo is read, so a wrong name costs no detection. Just these two spellings
  // pass: "mask.Png" is refused.
  const std::string extension = std::filesystem::path(output).extension().string();
  if (extension != ".png" && extension != ".PNG") {
    message = "the mask is a PNG: name the output *.png, not \"" + output + "\"";
    return kExitUsage;
  }
  cv::Mat bgr;
  if (!LoadPhoto(photo, bgr, message)) return kExitBadPhoto;
  // The mask needs the faces only to know where the person is: the networks, 20 times
  // faster than dlib for a single photo, are enough (dlib when their files are missing).
  std::vector<FaceLandmarks> faces;
  if (!DetectFaceLandmarks(bgr, faces, message, LandmarkModel::kNetwork)) return kExitInternal;
  if (faces.empty()) {
    message = "no face in " + photo + " to find the person by; nothing written";
    return kExitNoFace;
  }
  PersonSegmentation person;
  if (!SegmentPerson(bgr, faces, segmenter, person, message)) return kExitInternal;
  const cv::Mat& mask = person.mask;
  cv::Mat rgba;
  cv::merge(std::vector<cv::Mat>{mask, mask, mask, mask}, rgba);
  std::vector<uchar> png;
  if (!cv::imencode(".png", rgba, png)) {
    message = "cannot encode the mask as PNG";
    return kExitInternal;
  }
  // The view carries its length because PNG data contains zero bytes, which would cut a C string
  // short.
  if (!WriteFileAtomically(output, std::string_view(reinterpret_cast<const char*>(png.data()),
                                                    png.size()),
                           message)) {
    return kExitWriteFailed;
  }
  message = "person mask " + std::to_string(mask.cols) + " x " + std::to_string(mask.rows) + " by " +
            person.segmenter + " -> " + output;
  if (!person.fallback.empty()) message += " (the network is unavailable: " + person.fallback + ")";
  return kExitOk;
}

int WriteMaskFiles(const std::vector<std::string>& photos, const std::string& folder,
                   std::vector<std::string>& messages, SegmenterChoice segmenter) {
  messages.clear();
  std::vector<std::string> outputs;
  for (const std::string& photo : photos) {
    // The stem drops the photo's folder and last extension, so a/cat.jpg and b/cat.png both map to
    // cat.png in `folder`. The later mask would replace the earlier one, hence the check before
    // any photo is processed.
    const std::string output = (std::filesystem::path(folder) / std::filesystem::path(photo).stem()).string() + ".png";
    if (std::find(outputs.begin(), outputs.end(), output) != outputs.end()) {
      messages.push_back("two photos would write " + output + "; nothing written");
      return kExitUsage;
    }
    outputs.push_back(output);
  }
  int status = kExitOk;
  for (size_t i = 0; i < photos.size(); ++i) {
    std::string message;
    const int result = WriteMaskFile(photos[i], outputs[i], message, segmenter);
    messages.push_back(message);
    // Later results never replace the first failure: codes 0, 3, 2 return 3.
    if (status == kExitOk) status = result;
  }
  return status;
}

}  // namespace vesk::host::vision
