#include "runner/idphoto_examine.h"

#include <algorithm>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "runner/idphoto_exit.h"
#include "runner/idphoto_files.h"
#include "runner/idphoto_lines.h"
#include "runner/idphoto_pictures.h"

namespace vesk::host {
namespace {

bool WriteWhole(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
  if (bytes.empty()) {
    error = "cannot encode " + path;
    return false;
  }
  StagedFile file(path);
  return file.Write(bytes, error) && file.Commit(error);
}

// The person mask for the engine.
bool WriteWorkMask(const std::string& path, const cv::Mat& mask, std::string& error) {
  bool written = false;
  try {
    written = cv::imwrite(path, mask, PngParameters());
  } catch (const cv::Exception&) {
  }
  if (!written) error = "cannot write " + path;
  return written;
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

}  // namespace

bool SameFaces(const std::vector<HostFace>& a, const std::vector<HostFace>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const HostFace& x, const HostFace& y) {
    return x.points == y.points && x.yaw == y.yaw && x.pitch == y.pitch && x.roll == y.roll && x.faceID == y.faceID;
  });
}

// Finds the faces and the person, picks the face (and gives it to the engine at once, while
// the person is still being found), plans the crop and writes what the host found (the
// user's pictures and the engine's mask). Runs beside the engine and touches nothing of it.
HostVerdict ExaminePhoto(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, IdPhotoState& job,
                         const std::string& workMask, FaceAnswer& answer, JobTimings& timings) {
  HostVerdict verdict;
  std::ostringstream out, err;
  std::ostringstream choiceOut, choiceErr;  // the face choice's lines, first of all
  const auto finish = [&](int status) {
    answer.Give({});  // no-op once the face was given
    verdict.status = status;
    verdict.out = choiceOut.str() + out.str();
    verdict.err = choiceErr.str() + err.str();
    return verdict;
  };
  std::string error;
  const cv::Size photoSize = job.photo.size();
  std::optional<int> chosen;  // how the choice of the face went, once made
  std::optional<std::vector<HostFace>> announced;
  const auto choose = [&](const std::vector<HostFace>& faces) {
    if (chosen) return;
    chosen = kIdPhotoWritten;
    verdict.engineFaces.clear();
    if (!faces.empty() && !ChooseFace(faces, photoSize, options.face, job.choice, error)) {
      for (const std::string& line : job.choice.refused) choiceErr << "idphoto: " << line << "\n";
      const bool scaled = std::max(photoSize.width, photoSize.height) == options.maxSize;
      chosen = Fail(choiceErr, kIdPhotoNoFace,
                    error + " in " + options.photo + " at " + SizeText(photoSize) +
                        (scaled ? " (scaled down to --max-size " + std::to_string(options.maxSize) + "; a larger one may help)" : "") +
                        "; nothing written");
    } else if (!faces.empty()) {
      for (const std::string& line : job.choice.refused) choiceOut << "idphoto: " << line << "\n";
      choiceOut << "idphoto: " << job.choice.plausible << " face(s) in " << options.photo << " (" << SizeText(photoSize)
                << "); editing face " << job.choice.number << (job.choice.number == 1 ? ", the largest" : "") << "\n";
      // The engine edits every face it hears of: it hears only the chosen one.
      verdict.engineFaces = {job.choice.face};
    }
    answer.Give(verdict.engineFaces);
  };
  const auto announce = [&](const std::vector<HostFace>& faces) {
    announced = faces;
    choose(faces);
  };
  PhotoAnalysis& analysis = job.analysis;
  analysis.facesFound = announce;
  bool analysed = false;
  try {
    analysed = analyzer(job.photo, analysis, error);
  } catch (const std::exception& failure) {
    error = failure.what();
  }
  analysis.facesFound = nullptr;
  for (const TimedStep& step : analysis.steps) timings.Add(step);
  if (!analysed) return finish(Fail(err, kIdPhotoNoVision, "face detection or segmentation failed: " + error));
  const JobClock::time_point begin = JobClock::now();
  if (announced && !SameFaces(*announced, analysis.faces)) {
    // The analyzer settled on other faces than it announced: choose again (the engine,
    // told too early, hears them in a session of its own).
    chosen.reset();
    job.choice = FaceChoice{};
    choiceOut.str("");
    choiceErr.str("");
  }
  choose(analysis.faces);
  if (*chosen != kIdPhotoWritten) return finish(*chosen);
  if (!analysis.faces.empty()) {
    analysis.faces = {job.choice.face};
    if (analysis.mask.size() != photoSize || analysis.mask.type() != CV_8UC1) {
      return finish(Fail(err, kIdPhotoNoVision, "the person mask does not match the photo"));
    }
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
        return finish(Fail(err, kIdPhotoDoesNotFit, error + "; nothing written"));
      }
      job.plan = plan;
    }
    if (const int status = WriteHostPictures(options, job.photo, analysis, err); status != kIdPhotoWritten) {
      return finish(status);
    }
    if (!WriteWorkMask(workMask, analysis.mask, error)) return finish(Fail(err, kIdPhotoWriteFailed, error));
  } else if (std::max(photoSize.width, photoSize.height) == options.maxSize && options.maxSize < 256) {
    return finish(Fail(err, kIdPhotoNoFace, "no face found in " + options.photo + " at " + SizeText(photoSize) +
                                                ": --max-size " + std::to_string(options.maxSize) +
                                                " leaves too few pixels for a face (try 512 or more); nothing written"));
  }
  timings.Add("crop plan and host pictures", begin);
  return finish(kIdPhotoWritten);
}


}  // namespace vesk::host
