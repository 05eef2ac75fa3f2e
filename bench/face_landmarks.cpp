// The reference host's landmarks on the 512 x 512 sample portrait: the face networks
// against dlib, in one run. Three costs each: loading the models (what every single-photo
// process pays once), finding the faces of a photo with the models loaded (what a batch
// pays per photo), and both together (a single `vesk-host idphoto` photo).
//
// Rows report "ms" and "x_dlib": time over dlib's doing the same, measured once in this
// run (the best of three). Needs out/samples/astronaut.png and the networks
// (scripts/fetch_sample.sh, scripts/fetch_model.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <opencv2/imgcodecs.hpp>

#include "vision/face_landmarks.h"
#include "vision/face_network.h"
#include "vision/shape_model_reader.h"
#include "vision/tflite_network.h"

namespace {

using namespace vesk::host::vision;

const std::string kPhoto = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";

const cv::Mat& Photo() {
  static const cv::Mat photo = cv::imread(kPhoto, cv::IMREAD_COLOR);
  return photo;
}

bool Ready(benchmark::State& state) {
  std::string error;
  if (Photo().empty()) error = "no sample portrait: run scripts/fetch_sample.sh";
  else if (!FaceNetworksAvailable(error)) error += " (scripts/fetch_model.sh)";
  if (!error.empty()) state.SkipWithError(error.c_str());
  return error.empty();
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fresh models, as a new process reads them. False when they cannot be read.
bool LoadNetworks() {
  std::string error;
  return TfliteNetwork::Load(FaceNetworkFolder() + "/face_detection_short_range.tflite", "face network", error) &&
         TfliteNetwork::Load(FaceNetworkFolder() + "/face_landmark.tflite", "face network", error);
}

bool LoadDlib() {
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;
  std::string error;
  if (!ReadShapePredictor(VESK_DLIB_SHAPE_MODEL, predictor, error)) dlib::deserialize(VESK_DLIB_SHAPE_MODEL) >> predictor;
  benchmark::DoNotOptimize(detector);
  return predictor.num_parts() == kDetectorPointCount;
}

// One face on the portrait, or nothing: a fast wrong path fails.
bool Detect(LandmarkModel model) {
  std::vector<FaceLandmarks> faces;
  std::string error;
  return DetectFaceLandmarks(Photo(), faces, error, model) && faces.size() == 1;
}

enum Step { kLoad, kDetect, kFirstPhoto };

bool Work(Step step, LandmarkModel model) {
  const bool network = model == LandmarkModel::kNetwork;
  const bool loaded = step == kDetect || (network ? LoadNetworks() : LoadDlib());
  return loaded && (step == kLoad || Detect(model));
}

double DlibSeconds(Step step) {
  static std::map<Step, double> measured;
  if (!measured.contains(step)) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, Seconds([&] { Work(step, LandmarkModel::kDlib); }));
    measured[step] = best;
  }
  return measured[step];
}

void BM_Landmarks(benchmark::State& state) {
  if (!Ready(state)) return;
  const auto step = static_cast<Step>(state.range(0));
  const auto model = static_cast<LandmarkModel>(state.range(1));
  Work(kDetect, model);  // the shared models behind DetectFaceLandmarks, loaded once
  double total = 0;
  bool ok = true;
  for (auto _ : state) total += Seconds([&] { ok = Work(step, model) && ok; });
  if (!ok) state.SkipWithError("the landmarks were not found");
  const double each = total / static_cast<double>(state.iterations());
  state.counters["ms"] = each * 1e3;
  state.counters["x_dlib"] = each / DlibSeconds(step);
  state.SetLabel(std::string(step == kLoad ? "load" : step == kDetect ? "detect" : "first photo") + ", " +
                 LandmarkModelName(model));
}
// Arguments: step (load, detect, first photo), model (dlib, network).
BENCHMARK(BM_Landmarks)
    ->ArgsProduct({{kLoad, kDetect, kFirstPhoto}, {static_cast<int>(LandmarkModel::kNetwork)}})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Landmarks)
    ->ArgsProduct({{kLoad, kDetect, kFirstPhoto}, {static_cast<int>(LandmarkModel::kDlib)}})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
