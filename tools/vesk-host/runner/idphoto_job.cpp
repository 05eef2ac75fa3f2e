#include "runner/idphoto_job.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "runner/compliance_report.h"
#include "runner/face_choice.h"
#include "runner/id_crop.h"
#include "runner/idphoto_files.h"
#include "runner/idphoto_photo.h"
#include "runner/mask_strokes.h"
#include "runner/idphoto_pictures.h"
#include "runner/idphoto_result.h"
#include "runner/idphoto_script.h"
#include "runner/print_sheet.h"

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
  return "the engine did not save the ID photo within " + std::to_string(kIdPhotoSaveAwaitFrames) + " frames";
}

// Where the engine saves: its own folder, always as PNG, so a crop and the final
// encoding start from the engine's picture without loss and with its cut-out.
std::string SavePath(const WorkFolder& work) { return work.File("result.png"); }

// Plays the session in `work`; the engine's picture is then at SavePath.
int PlaySession(const IdPhotoOptions& options, const PhotoAnalysis& analysis, const WorkFolder& work,
                const cv::Mat& photo, std::ostream& out, std::ostream& err) {
  std::string error;
  IdPhotoSessionFiles files;
  files.photo = work.File("photo.png");
  files.save = SavePath(work);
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

// What the job knows when the engine's picture is there.
struct JobState {
  cv::Mat photo;
  PhotoAnalysis analysis;
  FaceChoice choice;
  std::optional<PhotoFormat> format;
  std::optional<CropPlan> plan;
  int dpi = 300;
};

// The sheet's file: beside the output, "_sheet" added to its name.
std::string SheetPath(const std::string& output) {
  const std::filesystem::path path(output);
  return (path.parent_path() / (path.stem().string() + "_sheet" + path.extension().string())).string();
}

// Makes the user's picture from the engine's and writes it with the sheet, the report
// and the comparison: all are staged first, so a failure leaves no output changed.
int DeliverResult(const IdPhotoOptions& options, const JobState& job, const std::string& savePath, std::ostream& out,
                  std::ostream& err) {
  const cv::Mat engine = cv::imread(savePath, cv::IMREAD_UNCHANGED);
  if (engine.empty() || engine.type() != CV_8UC4) {
    return Fail(err, kIdPhotoEngineFailed, "the engine's picture does not decode; nothing written");
  }
  const CropPlan* plan = job.plan ? &*job.plan : nullptr;
  const cv::Mat cutOut = FinishPicture(engine, plan, true);
  const cv::Mat result = options.keepAlpha ? cutOut : FinishPicture(cutOut, nullptr, false);

  std::string error;
  EncodedPicture encoded;
  if (!EncodeResult(options.output, result, job.dpi, options.maxKb, encoded, error)) {
    return Fail(err, options.maxKb > 0 ? kIdPhotoDoesNotFit : kIdPhotoEngineFailed, error + "; nothing written");
  }
  std::vector<std::unique_ptr<StagedFile>> staged;
  const auto stage = [&](const std::string& path, const std::vector<unsigned char>& bytes) {
    if (bytes.empty()) {
      error = "cannot encode " + path;
      return false;
    }
    staged.push_back(std::make_unique<StagedFile>(path));
    return staged.back()->Write(bytes, error);
  };
  if (!stage(options.output, encoded.bytes)) return Fail(err, kIdPhotoWriteFailed, error);

  std::string sheetLine;
  if (!options.sheet.empty()) {
    const std::optional<Paper> paper = ParsePaper(options.sheet, error);
    const PrintSheet sheet = paper ? LayOutSheet(result, *paper, job.dpi) : PrintSheet{};
    if (sheet.copies() == 0) {
      return Fail(err, kIdPhotoDoesNotFit, "not one copy of the photo fits on " + options.sheet + "; nothing written");
    }
    const std::string path = SheetPath(options.output);
    EncodedPicture sheetBytes;
    if (!EncodeResult(path, sheet.picture, job.dpi, 0, sheetBytes, error) || !stage(path, sheetBytes.bytes)) {
      return Fail(err, kIdPhotoWriteFailed, error);
    }
    sheetLine = "idphoto: " + std::to_string(sheet.copies()) + " copies (" + std::to_string(sheet.columns) + " x " +
                std::to_string(sheet.rows) + ") on " + options.sheet + " -> " + path + "\n";
  }
  std::string reportLine;
  if (!options.report.empty()) {
    ComplianceInputs inputs;
    inputs.faces = job.choice.plausible;
    inputs.face = job.choice.face;
    inputs.photoSize = job.photo.size();
    inputs.format = job.format ? &*job.format : nullptr;
    inputs.plan = plan;
    inputs.levelled = options.level && plan;
    inputs.backgroundMode = options.backgroundMode;
    inputs.result = cutOut;
    const std::vector<ComplianceRule> rules = CheckCompliance(inputs);
    const std::string json = ComplianceJson(options.photo, inputs, rules);
    if (!stage(options.report, std::vector<unsigned char>(json.begin(), json.end()))) {
      return Fail(err, kIdPhotoWriteFailed, error);
    }
    reportLine = "idphoto: " + ComplianceSummary(rules) + " -> " + options.report + "\n";
  }
  if (!options.compare.empty() && !stage(options.compare, EncodeForPath(options.compare, SideBySide(job.photo, FinishPicture(cutOut, nullptr, false))))) {
    return Fail(err, kIdPhotoWriteFailed, error);
  }
  for (auto& file : staged) {
    if (!file->Commit(error)) return Fail(err, kIdPhotoWriteFailed, error);
  }
  out << "idphoto: " << SizeText(result.size()) << " ID photo";
  if (job.format) out << " (" << job.format->name << ")";
  out << " at " << job.dpi << " dpi";
  if (encoded.quality > 0 && options.maxKb > 0) out << ", JPEG quality " << encoded.quality << ", " << (encoded.bytes.size() + 1023) / 1024 << " KB";
  out << " -> " << options.output << "\n" << sheetLine << reportLine;
  if (!options.compare.empty()) out << "idphoto: before and after -> " << options.compare << "\n";
  return kIdPhotoWritten;
}

}  // namespace

int RunIdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                  std::ostream& err) {
  if (!analyzer) return Fail(err, kIdPhotoNoVision, "this vesk-host was built without face detection (OpenCV and dlib)");
  std::string error;
  // Refuse unwritable outputs before any of the slow work.
  const std::string sheetPath = options.sheet.empty() ? std::string() : SheetPath(options.output);
  for (const std::string* path :
       {&options.output, &options.compare, &options.landmarks, &options.mask, &options.report, &sheetPath}) {
    if (!path->empty() && !CanCreateFile(*path, error)) return Fail(err, kIdPhotoWriteFailed, error);
  }
  JobState job;
  std::optional<int> photoDpi;
  if (!LoadIdPhoto(options.photo, options.maxSize, job.photo, error, &photoDpi)) return Fail(err, kIdPhotoBadPhoto, error);
  // A format is printed at the DPI asked for; the photo's framing keeps its own.
  job.dpi = options.dpi > 0 || !options.size.empty() ? options.PrintDpi() : photoDpi.value_or(options.PrintDpi());
  PhotoAnalysis& analysis = job.analysis;
  if (!analyzer(job.photo, analysis, error)) {
    return Fail(err, kIdPhotoNoVision, "face detection or segmentation failed: " + error);
  }
  const cv::Size photoSize = job.photo.size();
  if (!analysis.faces.empty()) {
    if (analysis.mask.size() != photoSize || analysis.mask.type() != CV_8UC1) {
      return Fail(err, kIdPhotoNoVision, "the person mask does not match the photo");
    }
    if (!ChooseFace(analysis.faces, photoSize, options.face, job.choice, error)) {
      for (const std::string& line : job.choice.refused) err << "idphoto: " << line << "\n";
      const bool scaled = std::max(photoSize.width, photoSize.height) == options.maxSize;
      return Fail(err, kIdPhotoNoFace,
                  error + " in " + options.photo + " at " + SizeText(photoSize) +
                      (scaled ? " (scaled down to --max-size " + std::to_string(options.maxSize) + "; a larger one may help)" : "") +
                      "; nothing written");
    }
    for (const std::string& line : job.choice.refused) out << "idphoto: " << line << "\n";
    out << "idphoto: " << job.choice.plausible << " face(s) in " << options.photo << " (" << SizeText(photoSize)
        << "); editing face " << job.choice.number << (job.choice.number == 1 ? ", the largest" : "") << "\n";
    // The engine edits every face it hears of: it hears only the chosen one.
    analysis.faces = {job.choice.face};
    if (!analysis.landmarks.empty()) out << "idphoto: landmarks by " << analysis.landmarks << "\n";
    if (!analysis.segmenter.empty()) {
      out << "idphoto: person mask by " << analysis.segmenter;
      if (!analysis.fallback.empty()) out << " (the network is unavailable: " << analysis.fallback << ")";
      out << "\n";
    }
    if (!options.size.empty()) {
      job.format = ParsePhotoFormat(options.size, job.dpi, error);
      CropPlan plan;
      if (!job.format || !PlanCrop(FacePixels(job.choice.face, photoSize), analysis.mask, *job.format, job.dpi,
                                   options.level, options.backgroundMode != 0, plan, error)) {
        return Fail(err, kIdPhotoDoesNotFit, error + "; nothing written");
      }
      job.plan = plan;
    }
    if (const int status = WriteHostPictures(options, job.photo, analysis, err); status != kIdPhotoWritten) return status;
  } else if (std::max(photoSize.width, photoSize.height) == options.maxSize && options.maxSize < 256) {
    return Fail(err, kIdPhotoNoFace, "no face found in " + options.photo + " at " + SizeText(photoSize) +
                                         ": --max-size " + std::to_string(options.maxSize) +
                                         " leaves too few pixels for a face (try 512 or more); nothing written");
  }

  WorkFolder work;
  if (!work.Create(error)) return Fail(err, kIdPhotoWriteFailed, error);
  if (const int status = PlaySession(options, analysis, work, job.photo, out, err); status != kIdPhotoWritten) return status;
  return DeliverResult(options, job, SavePath(work), out, err);
}

}  // namespace vesk::host
