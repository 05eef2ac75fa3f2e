#include "runner/idphoto_job.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "runner/idphoto_files.h"
#include "runner/idphoto_photo.h"
#include "runner/mask_strokes.h"
#include "runner/idphoto_pictures.h"
#include "runner/idphoto_script.h"

namespace vesk::host {
namespace {

std::string SizeText(cv::Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Each step below returns kIdPhotoWritten to go on, or the exit code it failed with after
// writing its line to `err`.
int Fail(std::ostream& err, int code, const std::string& message) {
  err << "idphoto: " << message << "\n";
  return code;
}

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
  if (bytes.empty()) {
    error = "cannot encode " + path;
    return false;
  }
  StagedFile file(path);
  return file.Write(bytes, error) && file.Commit(error);
}

bool WriteWorkPicture(const std::string& path, const cv::Mat& picture, std::string& error) {
  const std::vector<unsigned char> bytes = EncodeForPath(path, picture);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (bytes.empty() || !file) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// What the host found, written before the engine runs so a failing edit can be looked into.
int WriteHostPictures(const IdPhotoOptions& options, const cv::Mat& photo, const PhotoAnalysis& analysis,
                      std::ostream& err) {
  std::string error;
  if (!options.landmarks.empty() &&
      !WriteWhole(options.landmarks, EncodeForPath(options.landmarks, DrawLandmarks(photo, analysis.faces)), error)) {
    return Fail(err, kIdPhotoWriteFailed, error);
  }
  if (!options.mask.empty() && !WriteWhole(options.mask, EncodeForPath(options.mask, analysis.mask), error)) {
    return Fail(err, kIdPhotoWriteFailed, error);
  }
  return kIdPhotoWritten;
}

// Which answer of the engine the session stopped waiting for.
std::string StallMessage(const std::set<std::string>& seen) {
  const std::string frames = " within " + std::to_string(kIdPhotoAwaitFrames) + " frames";
  if (!seen.contains("editUpdateFaceData")) return "the engine did not take the photo (it never asked for faces; its log says why)";
  if (!seen.contains("tavoEditComponentPrepared")) return "the engine did not prepare its ID-photo edit" + frames;
  if (!seen.contains("reportInitRendererComplete")) return "the engine did not render the ID photo" + frames;
  return "the engine did not save the ID photo" + frames;
}

// Where the engine saves: its own folder, with the extension that tells it PNG or JPEG.
std::string SavePath(const IdPhotoOptions& options, const WorkFolder& work) {
  return work.File(IsPngPath(options.output) ? "result.png" : "result.jpg");
}

// Plays the session in `work`; the engine's picture is then at SavePath.
int PlaySession(const IdPhotoOptions& options, const PhotoAnalysis& analysis, const WorkFolder& work,
                const cv::Mat& photo, std::ostream& out, std::ostream& err) {
  std::string error;
  IdPhotoSessionFiles files;
  files.photo = work.File("photo.png");
  files.save = SavePath(options, work);
  if (!WriteWorkPicture(files.photo, photo, error)) return Fail(err, kIdPhotoWriteFailed, error);
  if (!analysis.faces.empty()) {
    files.mask = work.File("mask.png");
    files.maskSize = analysis.mask.size();
    if (!WriteWorkPicture(files.mask, analysis.mask, error)) return Fail(err, kIdPhotoWriteFailed, error);
  }
  if (!options.maskStrokes.empty()) {
    const auto strokes = ReadMaskStrokes(options.maskStrokes, photo.size(), error);
    if (!strokes) return Fail(err, kIdPhotoUsage, error);
    files.maskStrokes = MaskStrokeScript(*strokes, photo.size(), kIdPhotoScreen);
  }
  const std::string script = IdPhotoScript(options, files);
  const std::string scriptPath = work.File("session.txt");
  if (!(std::ofstream(scriptPath) << script)) return Fail(err, kIdPhotoWriteFailed, "cannot write " + scriptPath);
  if (options.verbose) out << "idphoto: session script:\n" << script;

  std::ostream discard(nullptr);
  std::ostringstream sessionErrors;
  Session session(options.verbose ? out : discard, sessionErrors, [&](const cv::Mat&) { return analysis.faces; });
  // The engine's own files stay in the job's work folder and go with it.
  session.SetAppFolders(work.File("engine"));
  std::set<std::string> seen;
  std::optional<bool> saved;
  session.SetCallObserver([&](const std::string& method, const std::vector<vesk_host_value>& args) {
    seen.insert(method);
    if (method == "onEditImagedSavedSuccess") {
      saved = args.size() == 2 && args[0].type == VESK_HOST_TEXT && args[0].as.text == files.save &&
              args[1].type == VESK_HOST_BOOL && args[1].as.b;
    }
  });
  const int status = session.Run(scriptPath);
  if (options.verbose && !sessionErrors.str().empty()) err << sessionErrors.str();
  if (status == 1) return Fail(err, kIdPhotoEngineFailed, "the engine did not start");
  if (status != 0) return Fail(err, kIdPhotoEngineFailed, StallMessage(seen) + "; nothing written");
  if (analysis.faces.empty()) {
    return Fail(err, kIdPhotoNoFace,
                "no face in " + options.photo + ": the engine kept the photo unedited; nothing written");
  }
  if (!saved.value_or(false)) return Fail(err, kIdPhotoEngineFailed, "the engine could not save the ID photo; nothing written");
  return kIdPhotoWritten;
}

// Moves the engine's picture to the output and writes the comparison: both are staged
// first, so a failure leaves no output changed.
int DeliverResult(const IdPhotoOptions& options, const cv::Mat& photo, const std::string& savePath,
                  std::ostream& out, std::ostream& err) {
  std::ifstream savedFile(savePath, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(savedFile), {}};
  cv::Mat result;
  if (!bytes.empty()) result = cv::imdecode(bytes, cv::IMREAD_COLOR);
  if (result.empty()) return Fail(err, kIdPhotoEngineFailed, "the engine's picture does not decode; nothing written");

  std::string error;
  StagedFile output(options.output);
  if (!output.Write(bytes, error)) return Fail(err, kIdPhotoWriteFailed, error);
  std::optional<StagedFile> compare;
  if (!options.compare.empty()) {
    const std::vector<unsigned char> picture = EncodeForPath(options.compare, SideBySide(photo, result));
    compare.emplace(options.compare);
    if (picture.empty() || !compare->Write(picture, error)) {
      return Fail(err, kIdPhotoWriteFailed, picture.empty() ? "cannot encode " + options.compare : error);
    }
  }
  if (!output.Commit(error) || (compare && !compare->Commit(error))) return Fail(err, kIdPhotoWriteFailed, error);
  out << "idphoto: " << SizeText(result.size()) << " ID photo -> " << options.output << "\n";
  if (compare) out << "idphoto: before and after -> " << options.compare << "\n";
  return kIdPhotoWritten;
}

}  // namespace

int RunIdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                  std::ostream& err) {
  if (!analyzer) return Fail(err, kIdPhotoNoVision, "this vesk-host was built without face detection (OpenCV and dlib)");
  std::string error;
  // Refuse unwritable outputs before any of the slow work.
  for (const std::string* path : {&options.output, &options.compare, &options.landmarks, &options.mask}) {
    if (!path->empty() && !CanCreateFile(*path, error)) return Fail(err, kIdPhotoWriteFailed, error);
  }
  cv::Mat photo;
  if (!LoadIdPhoto(options.photo, options.maxSize, photo, error)) return Fail(err, kIdPhotoBadPhoto, error);
  PhotoAnalysis analysis;
  if (!analyzer(photo, analysis, error)) {
    return Fail(err, kIdPhotoNoVision, "face detection or segmentation failed: " + error);
  }
  if (!analysis.faces.empty()) {
    if (analysis.mask.size() != photo.size() || analysis.mask.type() != CV_8UC1) {
      return Fail(err, kIdPhotoNoVision, "the person mask does not match the photo");
    }
    out << "idphoto: " << analysis.faces.size() << " face(s) in " << options.photo << " (" << SizeText(photo.size())
        << "); the first is edited\n";
    if (!analysis.segmenter.empty()) {
      out << "idphoto: person mask by " << analysis.segmenter;
      if (!analysis.fallback.empty()) out << " (the network is unavailable: " << analysis.fallback << ")";
      out << "\n";
    }
    if (const int status = WriteHostPictures(options, photo, analysis, err); status != kIdPhotoWritten) return status;
  }

  WorkFolder work;
  if (!work.Create(error)) return Fail(err, kIdPhotoWriteFailed, error);
  if (const int status = PlaySession(options, analysis, work, photo, out, err); status != kIdPhotoWritten) return status;
  return DeliverResult(options, photo, SavePath(options, work), out, err);
}

}  // namespace vesk::host
