// The reference host's person mask on the 512 x 512 sample portrait: the network
// segmenter (inference alone, and the whole mask with its edge refinement and silhouette
// rules), GrabCut on the same photo as the peer, and the whole `vesk-host mask` job in
// process (photo read, faces, mask, PNG written; the models stay loaded, as in a batch).
//
// Rows report "x_grabcut" (time over GrabCut's on the same photo, measured once in this
// run) and "x_budget" (time over the budget: 0.2 s for the segmentation, 0.6 s for the
// whole job). Needs out/samples/astronaut.png and the network (scripts/fetch_sample.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "vision/face_landmarks.h"
#include "vision/person_network.h"
#include "vision/person_segmentation.h"
#include "vision/photo_jobs.h"

namespace {

using namespace vesk::host::vision;

const std::string kPhoto = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
constexpr double kSegmentationBudget = 0.2;
constexpr double kJobBudget = 0.6;

struct Sample {
  cv::Mat bgr;
  std::vector<FaceLandmarks> faces;
  std::string error;
};

const Sample& Portrait() {
  static const Sample sample = [] {
    Sample s;
    s.bgr = cv::imread(kPhoto, cv::IMREAD_COLOR);
    if (s.bgr.empty()) {
      s.error = "no sample portrait: run scripts/fetch_sample.sh";
    } else if (!DetectFaceLandmarks(s.bgr, s.faces, s.error) || s.faces.empty()) {
      s.error = "no face in the sample portrait";
    } else if (!PersonNetworkAvailable(s.error)) {
      s.bgr.release();
    }
    return s;
  }();
  return sample;
}

bool Ready(benchmark::State& state) {
  if (!Portrait().error.empty()) state.SkipWithError(Portrait().error.c_str());
  return Portrait().error.empty();
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

cv::Mat Segment(SegmenterChoice choice) {
  PersonSegmentation person;
  std::string error;
  SegmentPerson(Portrait().bgr, Portrait().faces, choice, person, error);
  return person.mask;
}

// GrabCut's time on the photo: the best of three, measured once.
double GrabCutSeconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) best = std::min(best, Seconds([] { Segment(SegmenterChoice::kGrabCut); }));
    return best;
  }();
  return seconds;
}

void Report(benchmark::State& state, double seconds, double budget) {
  const double each = seconds / static_cast<double>(state.iterations());
  state.counters["ms"] = each * 1e3;
  state.counters["x_grabcut"] = each / GrabCutSeconds();
  state.counters["x_budget"] = each / budget;
}

void BM_NetworkInference(benchmark::State& state) {
  if (!Ready(state)) return;
  cv::Mat probability;
  std::string error;
  double total = 0;
  for (auto _ : state) {
    total += Seconds([&] { PersonProbability(Portrait().bgr, probability, error); });
    benchmark::DoNotOptimize(probability.data);
  }
  if (probability.empty()) state.SkipWithError(error.c_str());
  Report(state, total, kSegmentationBudget);
}
BENCHMARK(BM_NetworkInference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NetworkMask(benchmark::State& state) {
  if (!Ready(state)) return;
  double total = 0;
  cv::Mat mask;
  for (auto _ : state) total += Seconds([&] { mask = Segment(SegmenterChoice::kNetwork); });
  // A fast wrong path fails: the mask must be the photo's size with a person in it.
  if (mask.size() != Portrait().bgr.size() || cv::countNonZero(mask > 128) < static_cast<int>(mask.total() / 10)) {
    state.SkipWithError("the network mask is wrong");
  }
  Report(state, total, kSegmentationBudget);
}
BENCHMARK(BM_NetworkMask)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrabCutMask(benchmark::State& state) {
  if (!Ready(state)) return;
  double total = 0;
  for (auto _ : state) total += Seconds([] { benchmark::DoNotOptimize(Segment(SegmenterChoice::kGrabCut).data); });
  Report(state, total, kSegmentationBudget);
}
BENCHMARK(BM_GrabCutMask)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_MaskJob(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string output = (std::filesystem::temp_directory_path() / "vesk_bench_person_mask.png").string();
  std::string message;
  double total = 0;
  int status = kExitOk;
  for (auto _ : state) total += Seconds([&] { status = WriteMaskFile(kPhoto, output, message); });
  std::filesystem::remove(output);
  if (status != kExitOk) state.SkipWithError(message.c_str());
  Report(state, total, kJobBudget);
}
BENCHMARK(BM_MaskJob)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
