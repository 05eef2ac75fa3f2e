#include "runner/idphoto_job.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "runner/compliance_report.h"
#include "runner/face_choice.h"
#include "runner/id_crop.h"
#include "runner/idphoto_examine.h"
#include "runner/idphoto_files.h"
#include "runner/idphoto_lines.h"
#include "runner/idphoto_photo.h"
#include "runner/mask_strokes.h"
#include "runner/idphoto_pictures.h"
#include "runner/idphoto_result.h"
#include "runner/idphoto_script.h"
#include "runner/job_timings.h"
#include "runner/print_sheet.h"

namespace vesk::host {
namespace {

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

// PlaySession's word for an engine that heard other faces than the host settled on.
constexpr int kPlayAgain = -1;

// The engine's steps, from the moment each answer arrived.
void AddEngineSteps(const std::map<std::string, JobClock::time_point>& calls, JobClock::time_point sessionStart,
                    JobClock::time_point facesAnswered, JobTimings& timings) {
  const auto step = [&](const std::string& name, JobClock::time_point begin, const std::string& call) {
    if (const auto at = calls.find(call); at != calls.end()) timings.Add({name, begin, at->second});
  };
  step("engine takes the photo", sessionStart, "editUpdateFaceData");
  step("engine prepares the edit", facesAnswered, "tavoEditComponentPrepared");
  if (calls.contains("tavoEditComponentPrepared")) {
    step("engine renders", calls.at("tavoEditComponentPrepared"), "reportInitRendererComplete");
  }
  if (calls.contains("reportInitRendererComplete")) {
    step("engine saves", calls.at("reportInitRendererComplete"), "onEditImagedSavedSuccess");
  }
}

// Plays the session in `work` while `verdict` is being found: the engine starts and takes
// the photo (as a texture), asks for faces and hears them once the host knows them,
// prepares its edit while the host still finds the person, then gets the mask, the
// settings and the save. Once the engine's picture is at SavePath,
// `whenSaved` runs, before the engine is torn down.
int PlaySession(const IdPhotoOptions& options, const IdPhotoState& job, const WorkFolder& work,
                const std::string& maskStrokes, const FaceAnswer& answer, std::shared_future<HostVerdict> verdict,
                JobTimings& timings,
                const std::function<void()>& whenSaved, std::ostream& out, std::ostream& err) {
  IdPhotoSessionFiles files;
  files.save = SavePath(work);
  files.maskStrokes = maskStrokes;
  JobClock::time_point facesAnswered;
  // The engine's question waits for the host's answer, as in an app whose detector is
  // still at work.
  const auto answerFaces = [&](const cv::Mat&) {
    const JobClock::time_point asked = JobClock::now();
    const std::vector<HostFace>& faces = answer.Wait();
    facesAnswered = JobClock::now();
    timings.Add({"engine waits for faces", asked, facesAnswered});
    return faces;
  };
  std::ostream discard(nullptr);
  std::ostringstream sessionErrors;
  // Declared before the session, so it ends after the engine has gone.
  std::optional<JobClock::time_point> teardown;
  const std::unique_ptr<void, std::function<void(void*)>> timeTeardown(&teardown, [&](void*) {
    if (teardown) timings.Add("engine exit and teardown", *teardown);
  });
  Session session(options.verbose ? out : discard, sessionErrors, answerFaces);
  // The engine's own files stay in the job's work folder and go with it.
  session.SetAppFolders(work.File("engine"));
  session.SetQuickFrames(true);
  std::set<std::string> seen;
  std::map<std::string, JobClock::time_point> calls;
  std::optional<bool> saved;
  session.SetCallObserver([&](const std::string& method, const std::vector<vesk_host_value>& args) {
    seen.insert(method);
    calls.emplace(method, JobClock::now());
    if (method == "onEditImagedSavedSuccess") {
      saved = args.size() == 2 && args[0].type == VESK_HOST_TEXT && args[0].as.text == files.save &&
              args[1].type == VESK_HOST_BOOL && args[1].as.b;
    }
  });
  const auto play = [&](const std::string& script, const std::string& name) {
    if (options.verbose) out << "idphoto: session script (" << name << "):\n" << script;
    const int status = session.Play(script, name);
    if (options.verbose && !sessionErrors.str().empty()) err << sessionErrors.str();
    sessionErrors.str("");
    return status;
  };
  JobClock::time_point begin = JobClock::now();
  const bool started = session.Upload(job.photo);
  timings.Add("engine start and photo upload", begin);
  begin = JobClock::now();
  int played = started ? play(IdPhotoOpeningScript(options, ""), "opening") : 1;
  const bool face = played == 0 && !answer.Wait().empty();
  if (face) played = play(IdPhotoPreparedScript(options), "prepared");
  // Whatever the engine did, the host's own failures come first: they say more.
  const HostVerdict& host = verdict.get();
  if (host.status == kIdPhotoWritten && !SameFaces(answer.Wait(), host.engineFaces)) return kPlayAgain;
  out << host.out;
  err << host.err;
  if (host.status != kIdPhotoWritten) return host.status;
  if (played == 1) return Fail(err, kIdPhotoEngineFailed, "the engine did not start");
  if (played != 0) return Fail(err, kIdPhotoEngineFailed, StallMessage(seen) + "; nothing written");

  if (!job.analysis.faces.empty()) {
    files.mask = work.File("mask.png");
    files.maskSize = job.analysis.mask.size();
  }
  const int status = play(IdPhotoEditScript(options, files), "edit");
  AddEngineSteps(calls, begin, facesAnswered, timings);
  teardown = calls.contains("onEditImagedSavedSuccess") ? calls.at("onEditImagedSavedSuccess") : JobClock::now();
  if (status != 0) return Fail(err, kIdPhotoEngineFailed, StallMessage(seen) + "; nothing written");
  if (job.analysis.faces.empty()) {
    return Fail(err, kIdPhotoNoFace,
                "no face in " + options.photo + ": the engine kept the photo unedited; nothing written");
  }
  if (!saved.value_or(false)) return Fail(err, kIdPhotoEngineFailed, "the engine could not save the ID photo; nothing written");
  whenSaved();
  return kIdPhotoWritten;
}

// The sheet's file: beside the output, "_sheet" added to its name.
std::string SheetPath(const std::string& output) {
  const std::filesystem::path path(output);
  return (path.parent_path() / (path.stem().string() + "_sheet" + path.extension().string())).string();
}

// Makes the user's picture from the engine's and writes it with the sheet, the report
// and the comparison: all are staged first, so a failure leaves no output changed.
int DeliverResult(const IdPhotoOptions& options, const IdPhotoState& job, const std::string& savePath,
                  JobTimings& timings, std::ostream& out, std::ostream& err) {
  JobClock::time_point begin = JobClock::now();
  const cv::Mat engine = cv::imread(savePath, cv::IMREAD_UNCHANGED);
  timings.Add("read the engine's picture", begin);
  if (engine.empty() || engine.type() != CV_8UC4) {
    return Fail(err, kIdPhotoEngineFailed, "the engine's picture does not decode; nothing written");
  }
  const CropPlan* plan = job.plan ? &*job.plan : nullptr;
  const cv::Mat cutOut = FinishPicture(engine, plan, true);
  const cv::Mat result = options.keepAlpha ? cutOut : FinishPicture(cutOut, nullptr, false);

  std::string error;
  EncodedPicture encoded;
  begin = JobClock::now();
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
  timings.Add("encode the result", begin);
  begin = JobClock::now();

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
  timings.Add("sheet, report, comparison and commit", begin);
  out << "idphoto: " << SizeText(result.size()) << " ID photo";
  if (job.format) out << " (" << job.format->name << ")";
  out << " at " << job.dpi << " dpi";
  if (encoded.quality > 0 && options.maxKb > 0) out << ", JPEG quality " << encoded.quality << ", " << (encoded.bytes.size() + 1023) / 1024 << " KB";
  out << " -> " << options.output << "\n" << sheetLine << reportLine;
  if (!options.compare.empty()) out << "idphoto: before and after -> " << options.compare << "\n";
  return kIdPhotoWritten;
}

}  // namespace

// Everything one photo's job holds from its start to its end.
struct IdPhotoJob::State {
  State(const IdPhotoOptions& o, const PhotoAnalyzer& a) : options(o), analyzer(a) {}
  ~State() {
    if (verdict.valid()) verdict.wait();  // the examination uses `job` and `work`: it ends first
  }
  IdPhotoOptions options;
  const PhotoAnalyzer& analyzer;
  JobTimings timings;
  IdPhotoState job;
  std::string maskStrokes;
  WorkFolder work;
  FaceAnswer answer;
  std::shared_future<HostVerdict> verdict;
};

IdPhotoJob::IdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer)
    : state_(std::make_unique<State>(options, analyzer)) {}
IdPhotoJob::~IdPhotoJob() = default;

int IdPhotoJob::Start(std::ostream& err) {
  State& s = *state_;
  const IdPhotoOptions& options = s.options;
  if (!s.analyzer) return Fail(err, kIdPhotoNoVision, "this vesk-host was built without face detection (OpenCV and dlib)");
  std::string error;
  // Refuse unwritable outputs before any of the slow work.
  const std::string sheetPath = options.sheet.empty() ? std::string() : SheetPath(options.output);
  for (const std::string* path :
       {&options.output, &options.compare, &options.landmarks, &options.mask, &options.report, &sheetPath}) {
    if (!path->empty() && !CanCreateFile(*path, error)) return Fail(err, kIdPhotoWriteFailed, error);
  }
  std::optional<int> photoDpi;
  const JobClock::time_point begin = JobClock::now();
  if (!LoadIdPhoto(options.photo, options.maxSize, s.job.photo, error, &photoDpi)) {
    return Fail(err, kIdPhotoBadPhoto, error);
  }
  s.timings.Add("read photo", begin);
  // A format is printed at the DPI asked for; the photo's framing keeps its own.
  s.job.dpi = options.dpi > 0 || !options.size.empty() ? options.PrintDpi() : photoDpi.value_or(options.PrintDpi());
  if (!options.maskStrokes.empty()) {
    const auto strokes = ReadMaskStrokes(options.maskStrokes, s.job.photo.size(), error);
    if (!strokes) return Fail(err, kIdPhotoUsage, error);
    s.maskStrokes = MaskStrokeScript(*strokes, s.job.photo.size(), kIdPhotoScreen);
  }
  if (!s.work.Create(error)) return Fail(err, kIdPhotoWriteFailed, error);
  // The faces and the person are found while the engine starts and takes the photo.
  s.verdict = std::async(std::launch::async, [&s] {
                HostVerdict found;
                try {
                  found = ExaminePhoto(s.options, s.analyzer, s.job, s.work.File("mask.png"), s.answer, s.timings);
                } catch (const std::exception& failure) {
                  found.status = kIdPhotoNoVision;
                  found.err = std::string("idphoto: ") + failure.what() + "\n";
                }
                s.answer.Give({});
                return found;
              }).share();
  return kIdPhotoWritten;
}

void IdPhotoJob::WaitExamined() const {
  if (state_->verdict.valid()) state_->verdict.wait();
}

int IdPhotoJob::Finish(std::ostream& out, std::ostream& err) {
  State& s = *state_;
  // Tearing the engine down takes a while on a software rasteriser (a third of a second at
  // 2048 x 2048): the user's picture is made from the saved one meanwhile.
  std::future<int> delivery;
  std::ostringstream deliveryOut, deliveryErr;
  const auto deliver = [&] {
    delivery = std::async(std::launch::async, [&] {
      return DeliverResult(s.options, s.job, SavePath(s.work), s.timings, deliveryOut, deliveryErr);
    });
  };
  int status = PlaySession(s.options, s.job, s.work, s.maskStrokes, s.answer, s.verdict, s.timings, deliver, out, err);
  if (status == kPlayAgain) {
    FaceAnswer settled;
    settled.Give(s.verdict.get().engineFaces);
    status = PlaySession(s.options, s.job, s.work, s.maskStrokes, settled, s.verdict, s.timings, deliver, out, err);
  }
  if (!delivery.valid()) return status;
  const int delivered = delivery.get();
  out << deliveryOut.str();
  err << deliveryErr.str();
  return delivered;
}

std::string IdPhotoJob::Timings() const { return state_->timings.Report(); }

int RunIdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                  std::ostream& err) {
  IdPhotoJob job(options, analyzer);
  int status = job.Start(err);
  if (status == kIdPhotoWritten) status = job.Finish(out, err);
  if (options.timings) out << job.Timings();
  return status;
}

}  // namespace vesk::host
