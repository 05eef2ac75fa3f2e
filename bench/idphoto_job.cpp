// The `vesk-host idphoto` job against its wall-clock goals on this machine:
//   BM_IdPhotoCommand/512/L   the whole command, a fresh process, on the 512 x 512 sample
//                             portrait: under 1 s;
//   BM_IdPhotoCommand/3000/L  the same on a 3000 x 3000 photo made from the sample
//                             (edited at the default 2048): under 3 s;
//                             L 0: the landmark networks (the default), 1: dlib's;
//   BM_IdPhotoBatchNext       each photo of a batch after the first, in process (the
//                             models loaded, as `vesk-host idphoto A B C -o FOLDER/` runs
//                             them, the next photo examined while the engine works on
//                             this one): under 0.5 s.
// Each row reports "x_goal", its time over its goal, and checks the picture it made, so a
// fast wrong path fails. Needs out/samples/astronaut.png (scripts/fetch_sample.sh).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/engine_log.h"
#include "runner/idphoto_batch.h"
#include "runner/idphoto_job.h"

namespace {

namespace fs = std::filesystem;
using vesk::host::IdPhotoOptions;

const std::string kSample = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";

// A folder of this process for the photos and results, removed at exit.
const fs::path& Folder() {
  static const struct Owned {
    fs::path path = fs::temp_directory_path() / ("vesk_bench_idphoto_" + std::to_string(::getpid()));
    Owned() { fs::create_directories(path); }
    ~Owned() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } folder;
  return folder.path;
}

// The photo of a side: the sample itself, or the sample scaled up.
std::string Photo(int side) {
  if (side == 512) return kSample;
  const std::string path = (Folder() / ("photo_" + std::to_string(side) + ".png")).string();
  if (!fs::exists(path)) {
    cv::Mat scaled;
    const cv::Mat sample = cv::imread(kSample, cv::IMREAD_COLOR);
    if (sample.empty()) return {};
    cv::resize(sample, scaled, cv::Size(side, side), 0, 0, cv::INTER_CUBIC);
    if (!cv::imwrite(path, scaled)) return {};
  }
  return path;
}

// Whether `path` holds an opaque ID photo of the photo's size (at most the default 2048).
bool GoodResult(const std::string& path, int side) {
  const cv::Mat result = cv::imread(path, cv::IMREAD_UNCHANGED);
  const int expected = std::min(side, 2048);
  return !result.empty() && result.type() == CV_8UC3 && result.cols == expected && result.rows == expected &&
         result.at<cv::Vec3b>(2, 2) == cv::Vec3b(255, 255, 255);
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the command as a user would, its output dropped; its exit status.
int RunCommand(const std::string& photo, const std::string& output, const char* landmarks) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(VESK_HOST_BINARY, VESK_HOST_BINARY, "idphoto", photo.c_str(), "-o", output.c_str(), "--landmarks-model",
            landmarks, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Report(benchmark::State& state, double seconds, double goal) {
  const double each = seconds / static_cast<double>(state.iterations());
  state.counters["s"] = each;
  state.counters["x_goal"] = each / goal;
}

void BM_IdPhotoCommand(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::string photo = Photo(side);
  if (photo.empty() || !fs::exists(photo)) return state.SkipWithError("no sample portrait: run scripts/fetch_sample.sh");
  const char* landmarks = state.range(1) == 0 ? "network" : "dlib";
  const std::string output = (Folder() / ("id_" + std::to_string(side) + ".png")).string();
  double total = 0;
  int status = 0;
  for (auto _ : state) {
    fs::remove(output);
    total += Seconds([&] { status = RunCommand(photo, output, landmarks); });
    if (status != 0) return state.SkipWithError(("vesk-host idphoto exited with " + std::to_string(status)).c_str());
  }
  if (!GoodResult(output, side)) return state.SkipWithError("the ID photo is wrong");
  Report(state, total, side == 512 ? 1.0 : 3.0);
}
BENCHMARK(BM_IdPhotoCommand)->ArgsProduct({{512, 3000}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// A batch of 1 + kMore photos against a batch of one, in the same process with the models
// loaded: the difference is what the photos after the first cost.
constexpr int kMore = 3;

void BM_IdPhotoBatchNext(benchmark::State& state) {
  if (!fs::exists(kSample)) return state.SkipWithError("no sample portrait: run scripts/fetch_sample.sh");
  static const vesk::host::PhotoAnalyzer analyzer = vesk::host::MakeVisionAnalyzer();
  if (!analyzer) return state.SkipWithError("this build has no face detection");
  // The engine's log is dropped, as the command drops it.
  vesk::host::EngineLogRoute quiet;
  std::string error;
  quiet.Open("", false, error);
  const auto batch = [&](int photos) {
    IdPhotoOptions options;
    options.photos.assign(static_cast<size_t>(photos), kSample);
    options.photo = kSample;
    options.batch = true;
    options.output = (Folder() / ("batch_" + std::to_string(photos))).string();
    fs::remove_all(options.output);
    std::ostringstream out, err;
    return vesk::host::RunIdPhotoBatch(options, analyzer, out, err);
  };
  if (batch(1) != vesk::host::kIdPhotoWritten) return state.SkipWithError("a photo failed");  // loads the models
  double total = 0;
  for (auto _ : state) {
    int one = 0, more = 0;
    const double first = Seconds([&] { one = batch(1); });
    const double all = Seconds([&] { more = batch(1 + kMore); });
    if (one != vesk::host::kIdPhotoWritten || more != vesk::host::kIdPhotoWritten) {
      return state.SkipWithError("a photo failed");
    }
    const double each = std::max(0.0, all - first) / kMore;
    state.SetIterationTime(each);
    total += each;
  }
  const fs::path last = Folder() / ("batch_" + std::to_string(1 + kMore)) / ("astronaut-" + std::to_string(1 + kMore) + ".png");
  if (!GoodResult(last.string(), 512)) return state.SkipWithError("the batch's last ID photo is wrong");
  Report(state, total, 0.5);
}
BENCHMARK(BM_IdPhotoBatchNext)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
