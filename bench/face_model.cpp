// Building the record of one detected face the way a detection does (landmarks placed,
// inner lips pulled, eye openness, the 612 extended points, the face mesh's vertices from
// the built-in tables), in microseconds per face and as a ratio to a plain copy of 612
// points into 612 mesh vertices measured in the same run; and the 277 reshaping points of
// the same face against the same copy. Results are checked after timing, so a fast wrong
// path fails.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "face_model/default_face_data.h"
#include "face_model/detected_face_data.h"
#include "face_model/id_photo_common.h"
#include "face_model/test_data.h"
#include "platform/log/vesk_logger.h"

namespace {

using Clock = std::chrono::steady_clock;
using vesk::Vector2;
using vesk::Vector3;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Median time of the peer: 612 points copied into a vertex array through the vertex order.
double CopySeconds(const std::vector<Vector2>& points) {
  std::vector<Vector3> vertices(612);
  std::vector<double> times;
  for (int round = 0; round < 31; ++round) {
    constexpr int kReps = 200;
    const auto start = Clock::now();
    for (int r = 0; r < kReps; ++r) {
      for (size_t j = 0; j < points.size(); ++j)
        vertices[static_cast<size_t>(VeskEditEngine::DefaultFaceData::defaultVertexs[j])] = Vector3(points[j]);
      benchmark::DoNotOptimize(vertices.data());
      benchmark::ClobberMemory();
    }
    times.push_back(Seconds(start, Clock::now()) / kReps);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void BM_BuildOneFaceRecord(benchmark::State& state) {
  VeskEditEngine::VeskLogger::LogEnabled = false;  // one line per mesh would be timed too
  const VeskEditEngine::NativeFacesData datas = VeskEditEngine::TestData(VeskEditEngine::PhotoName::模特图);
  std::vector<VeskEditEngine::VeskFaceFeature> faces;
  std::vector<VeskEditEngine::FaceMeshData> meshes;
  VeskEditEngine::DetectedFaceData(datas, {1024, 1024}, faces, meshes);
  const double copySeconds = CopySeconds(faces.at(0).ExtentionFaceMaskPoints1);

  double total = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    VeskEditEngine::DetectedFaceData(datas, {1024, 1024}, faces, meshes);
    benchmark::DoNotOptimize(meshes.data());
    total += Seconds(start, Clock::now());
  }
  VeskEditEngine::VeskLogger::LogEnabled = true;

  const bool built = faces.size() == 1 && meshes.size() == 1 && faces[0].ExtentionFaceMaskPoints1.size() == 612 &&
                     meshes[0].vertices[static_cast<size_t>(VeskEditEngine::DefaultFaceData::defaultVertexs[579])] ==
                         Vector3(faces[0].OrgPoints[16]);
  if (!built) state.SkipWithError("the face record was not built as expected");
  const double perFace = total / static_cast<double>(state.iterations());
  state.counters["us_per_face"] = perFace * 1e6;
  state.counters["copy_us"] = copySeconds * 1e6;
  state.counters["ratio_to_copy"] = perFace / copySeconds;
}
BENCHMARK(BM_BuildOneFaceRecord)->Unit(benchmark::kMicrosecond);

void BM_ReshapingPoints277(benchmark::State& state) {
  const VeskEditEngine::NativeFacesData datas = VeskEditEngine::TestData(VeskEditEngine::PhotoName::模特图);
  std::vector<Vector2> landmarks;
  for (size_t j = 0; j < 106; ++j) landmarks.emplace_back(datas.points[2 * j], 1 - datas.points[2 * j + 1]);
  std::vector<Vector2> points612(612, Vector2(1, 2));
  const double copySeconds = CopySeconds(points612);

  using VeskEditEngine::IDPhoto::IDPhotoCommon;
  double total = 0;
  size_t count = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    count = IDPhotoCommon::ExtendsFacePoints(landmarks, {1024, 1024}, 0, false).size();
    benchmark::ClobberMemory();
    total += Seconds(start, Clock::now());
  }
  const auto& E = IDPhotoCommon::extendPoints;
  if (count != 277 || !std::all_of(E.begin(), E.end(), [](Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }))
    state.SkipWithError("the reshaping points are not 277 finite points");
  const double perFace = total / static_cast<double>(state.iterations());
  state.counters["us_per_face"] = perFace * 1e6;
  state.counters["ratio_to_copy"] = perFace / copySeconds;
}
BENCHMARK(BM_ReshapingPoints277)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
