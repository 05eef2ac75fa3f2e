// Each reshaping setting does what its name says: the saved ID photo of the sample
// portrait, with one setting at +1 and at -1, goes through the reference host's landmark
// detector again, and the feature the setting names changes with the named sign by a
// visible amount; how far the other features move is reported beside it. Each row
// writes its measured line to $VESK_TEST_OUTPUT/reshape_effects/ (README: Face reshaping).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_job.h"
#include "vision/face_landmarks.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;
using Points = vision::Landmarks106;  // picture pixels, y down

cv::Point2f Mid(cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; }
float Dist(cv::Point2f a, cv::Point2f b) { return float(cv::norm(a - b)); }
cv::Point2f Mean(const Points& L, int first, int last) {
  cv::Point2f s{0, 0};
  for (int i = first; i <= last; ++i) s += L[size_t(i)];
  return s * (1.0f / float(last - first + 1));
}

// A measured feature: sizes change relative to themselves, positions relative to the
// pupil distance.
struct Feature {
  const char* name;
  bool isSize;
  std::function<float(const Points&)> measure;
};

const std::vector<Feature>& Features() {
  static const std::vector<Feature> features = {
      {"lower face width", true, [](const Points& L) { return Dist(L[8], L[24]); }},
      {"face width", true, [](const Points& L) { return Dist(L[2], L[30]); }},
      {"jaw width", true, [](const Points& L) { return Dist(L[6], L[26]); }},
      {"chin length", true, [](const Points& L) { return L[16].y - Mid(L[84], L[90]).y; }},
      {"eye width", true, [](const Points& L) { return 0.5f * (Dist(L[52], L[55]) + Dist(L[58], L[61])); }},
      {"eye opening", true, [](const Points& L) { return 0.5f * (Dist(L[72], L[73]) + Dist(L[75], L[76])); }},
      {"eye distance", true, [](const Points& L) { return Dist(Mid(L[52], L[55]), Mid(L[58], L[61])); }},
      {"eye tilt", false,
       [](const Points& L) {
         // Outer corners above the inner ones (y down: a positive value).
         const float mx = 0.5f * (L[52].x + L[61].x);
         const auto tilt = [&](int a, int b) {
           const bool aOuter = std::abs(L[size_t(a)].x - mx) > std::abs(L[size_t(b)].x - mx);
           return aOuter ? L[size_t(b)].y - L[size_t(a)].y : L[size_t(a)].y - L[size_t(b)].y;
         };
         return 0.5f * (tilt(52, 55) + tilt(58, 61));
       }},
      {"eye height", false, [](const Points& L) { return L[49].y - Mid(Mid(L[52], L[55]), Mid(L[58], L[61])).y; }},
      {"nose width", true, [](const Points& L) { return Dist(L[47], L[51]); }},
      {"nose length", true, [](const Points& L) { return L[49].y - L[43].y; }},
      {"mouth width", true, [](const Points& L) { return Dist(L[84], L[90]); }},
      {"lip thickness", true, [](const Points& L) { return L[93].y - L[87].y; }},
      {"mouth corners", false, [](const Points& L) { return Mid(L[87], L[93]).y - Mid(L[84], L[90]).y; }},
      {"mouth height", false, [](const Points& L) { return L[16].y - Mid(L[87], L[93]).y; }},
      {"brow height", false, [](const Points& L) { return Mid(L[52], L[58]).y - Mid(Mean(L, 33, 37), Mean(L, 38, 42)).y; }},
      {"brow distance", true, [](const Points& L) { return Dist(Mean(L, 33, 37), Mean(L, 38, 42)); }},
  };
  return features;
}

// What a detected feature must change by at a full setting (a fraction of the feature).
constexpr float kVisibleChange = 0.015f;

struct Row {
  const char* setting;
  const char* feature;
  int sign;  // of the change at +1
  std::set<std::string> alsoChanges;
};

// The face found nearest to `near` (the detector also sees faces in the suit's folds).
std::optional<Points> Detect(const std::string& path, cv::Point2f near) {
  const cv::Mat picture = cv::imread(path, cv::IMREAD_COLOR);
  std::vector<vision::FaceLandmarks> faces;
  std::string error;
  if (picture.empty() || !vision::DetectFaceLandmarks(picture, faces, error) || faces.empty()) return std::nullopt;
  const auto distance = [&](const vision::FaceLandmarks& f) { return Dist(Mid(f.points[74], f.points[77]), near); };
  return std::min_element(faces.begin(), faces.end(),
                          [&](const auto& a, const auto& b) { return distance(a) < distance(b); })
      ->points;
}

class IdPhotoReshapeEffects : public testing::TestWithParam<Row> {};

TEST_P(IdPhotoReshapeEffects, TheNamedFeatureChangesWithTheNamedSign) {
  const Row& r = GetParam();
  const std::string portrait = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!fs::exists(portrait)) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection";
  const fs::path dir =
      fs::temp_directory_path() / ("vesk_reshape_effects_" + std::to_string(::getpid()) + "_" + r.setting);
  fs::create_directories(dir);

  // Twice the sample's size, so the detector's pixel steps are small against the changes.
  const std::string photo = (dir / "portrait.png").string();
  cv::Mat large;
  cv::resize(cv::imread(portrait, cv::IMREAD_COLOR), large, {}, 2, 2, cv::INTER_CUBIC);
  ASSERT_TRUE(cv::imwrite(photo, large));
  const auto original = Detect(photo, {0, 0});
  ASSERT_TRUE(original);
  const cv::Point2f eyes = Mid((*original)[74], (*original)[77]);
  IdPhotoOptions base;
  base.photo = photo;
  base.backgroundMode = 0;
  base.retouch.clear();
  const auto run = [&](float v) -> std::optional<Points> {
    IdPhotoOptions options = base;
    options.output = (dir / (std::to_string(int(v)) + ".jpg")).string();
    if (v != 0) options.reshape = {{r.setting, v}};
    std::ostringstream out, err;
    if (RunIdPhotoJob(options, analyzer, out, err) != kIdPhotoWritten) return std::nullopt;
    return Detect(options.output, eyes);
  };
  const auto plain = run(0);
  ASSERT_TRUE(plain);
  const float D = Dist((*plain)[74], (*plain)[77]);
  const Feature& named = *std::find_if(Features().begin(), Features().end(),
                                       [&](const Feature& f) { return r.feature == std::string(f.name); });
  const auto relative = [&](const Feature& f, const Points& L) {
    const float d = f.measure(L) - f.measure(*plain);
    return f.isSize ? d / f.measure(*plain) : d / D;
  };

  // The named change relative to the feature, and every movement in pupil distances.
  float at[2] = {0, 0}, moved[2] = {0, 0}, other = 0;
  std::string otherName;
  for (int s = 0; s < 2; ++s) {
    const float v = s == 0 ? 1.0f : -1.0f;
    const auto L = run(v);
    ASSERT_TRUE(L) << "no face found again at " << v;
    at[s] = relative(named, *L);
    moved[s] = std::abs(named.measure(*L) - named.measure(*plain)) / D;
    EXPECT_GT(at[s] * float(r.sign) * v, kVisibleChange) << r.feature << " at " << v << " changes by " << at[s];
    for (const Feature& f : Features()) {
      if (&f == &named || r.alsoChanges.count(f.name)) continue;
      const float c = std::abs(f.measure(*L) - f.measure(*plain)) / D;
      if (c > other) other = c, otherName = f.name;
    }
  }
  // How far the other features moved is reported, not asserted: at the sample's size the
  // detector's own jitter is about one pixel, as large as the smaller of these movements.

  char line[256];
  std::snprintf(line, sizeof line, "| %s | %s | %+.1f %% | %+.1f %% | %.3f / %.3f | %.3f (%s) |\n", r.setting,
                r.feature, 100 * at[0], 100 * at[1], moved[0], moved[1], other, otherName.c_str());
  std::cout << line;
  if (const char* out = std::getenv("VESK_TEST_OUTPUT")) {
    fs::create_directories(fs::path(out) / "reshape_effects");
    std::ofstream(fs::path(out) / "reshape_effects" / (std::string(r.setting) + ".md")) << line;
  }
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, IdPhotoReshapeEffects,
    testing::Values(Row{"xiaolian", "lower face width", -1, {"jaw width", "face width", "chin length", "mouth height", "mouth width"}},
                    Row{"liankuan", "face width", 1, {"lower face width", "jaw width"}},
                    Row{"shouxiae", "jaw width", -1, {"lower face width", "face width"}},
                    Row{"dianxiaba", "chin length", 1, {"mouth height"}},
                    Row{"yandaxiao", "eye width", 1, {"eye opening"}},
                    Row{"yangaodu", "eye opening", 1, {}},
                    Row{"yanjianju", "eye distance", 1, {"brow distance"}},
                    Row{"yanxuanzuhan", "eye tilt", 1, {}},
                    Row{"yangaodi", "eye height", 1, {"brow height", "nose length"}},
                    Row{"shoubiyi", "nose width", -1, {}},
                    Row{"changbi", "nose length", 1, {"eye height"}},
                    Row{"zuidaxiao", "mouth width", 1, {"lip thickness", "mouth corners"}},
                    Row{"zuikuan", "mouth width", 1, {"mouth corners"}},
                    Row{"chunhoubao", "lip thickness", 1, {"mouth height", "mouth corners"}},
                    Row{"yangzuijiao", "mouth corners", 1, {}},
                    Row{"zuigaodi", "mouth height", 1, {"chin length", "mouth corners"}},
                    Row{"meigaodu", "brow height", 1, {}},
                    Row{"meijianju", "brow distance", 1, {}}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.setting); });

}  // namespace
}  // namespace vesk::host
