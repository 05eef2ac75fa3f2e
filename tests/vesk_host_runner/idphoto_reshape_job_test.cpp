// Face reshaping end to end: `vesk-host idphoto --reshape NAME=V` changes the saved ID
// photo inside the face, where that setting acts, and nowhere far from it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_job.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;

// Empty when the sample picture is not there, which the test takes as a reason to skip rather than
// fail.
std::string SamplePortrait() {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  return fs::exists(path) ? path : std::string();
}

// The sample's landmarks in the photo's pixels (rows from the top).
std::vector<cv::Point2f> SampleLandmarks(int w, int h) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/tools/facemesh/data/portrait_landmarks.txt");
  std::vector<cv::Point2f> points(106);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int i;
    float x, y;
    // Blank lines, # lines and indexes outside 0 to 105 are passed over. A landmark that gets no
    // line stays at (0, 0).
    if (line.empty() || line[0] == '#' || !(fields >> i >> x >> y) || i < 0 || i >= 106) continue;
    // The file gives y as a fraction measured from the bottom, so it is flipped: y 0.75 in a
    // picture 400 rows high becomes row 100.
    points[size_t(i)] = {x * w, (1 - y) * h};
  }
  return points;
}

// Runs the whole job once and reads back the file it wrote. `base` is copied, so one run's
// settings do not carry into the next. An unreadable picture comes back as an empty Mat, which the
// callers catch by its emptiness or its size.
cv::Mat RunAndRead(const IdPhotoOptions& base, const std::vector<std::pair<std::string, float>>& reshape,
                   const std::string& output) {
  IdPhotoOptions options = base;
  options.output = output;
  options.reshape = reshape;
  std::ostringstream out, err;
  const int status = RunIdPhotoJob(options, MakeVisionAnalyzer(), out, err);
  EXPECT_EQ(status, kIdPhotoWritten) << err.str();
  return cv::imread(output, cv::IMREAD_COLOR);
}

TEST(IdPhotoReshapeJob, EachSettingChangesTheSavedPhotoWhereItActs) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  if (!MakeVisionAnalyzer()) GTEST_SKIP() << "this build has no face detection";
  const fs::path dir = fs::temp_directory_path() / ("vesk_reshape_job_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  IdPhotoOptions base;
  base.photo = portrait;
  base.backgroundMode = 0;  // keep the background, so only the warp changes the picture
  const cv::Mat plain = RunAndRead(base, {}, (dir / "plain.png").string());
  ASSERT_FALSE(plain.empty());
  const auto L = SampleLandmarks(plain.cols, plain.rows);
  // The distance between these two landmarks is the unit for the margins below, so the regions
  // scale with the face.
  const float pupils = float(cv::norm(L[77] - L[74]));
  const auto around = [&](std::initializer_list<int> points, float margin) {
    std::vector<cv::Point2f> p;
    for (int i : points) p.push_back(L[size_t(i)]);
    cv::Rect box = cv::boundingRect(p);
    const int m = int(margin * pupils);
    // Adding a Size grows the box right and down, and subtracting the Point shifts it back, so it
    // gains m on each side: 20 x 20 at (10, 10) with m = 5 becomes 30 x 30 at (5, 5). The
    // intersection keeps it inside the picture, as a Mat view requires.
    return (box + cv::Size(2 * m, 2 * m) - cv::Point(m, m)) & cv::Rect(0, 0, plain.cols, plain.rows);
  };
  const cv::Rect face = around({0, 16, 32, 35, 40}, 1.6f);

  const struct {
    const char* name;
    float value;
    cv::Rect region;  // where the setting acts
  } rows[] = {
      {"xiaolian", 1, around({4, 8, 12, 16, 20, 24, 28}, 0.25f)},
      {"liankuan", -1, around({2, 5, 8, 24, 27, 30}, 0.25f)},
      {"yandaxiao", 1, around({52, 55, 58, 61, 72, 73, 75, 76}, 0.2f)},
      {"zuidaxiao", 1, around({84, 87, 90, 93}, 0.2f)},
      {"shoubiyi", 1, around({78, 79, 80, 81, 82, 83}, 0.2f)},
      {"meigaodu", 1, around({33, 37, 38, 42, 64, 71}, 0.2f)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const cv::Mat shaped = RunAndRead(base, {{r.name, r.value}}, (dir / (std::string(r.name) + ".png")).string());
    // absdiff needs equal sizes, and a picture that could not be read stops here too.
    ASSERT_EQ(shaped.size(), plain.size());
    cv::Mat diff;
    cv::absdiff(shaped, plain, diff);
    cv::cvtColor(diff, diff, cv::COLOR_BGR2GRAY);
    // Grey differences of 8 or less are ignored; larger ones become 255 in a one-channel mask, the
    // form countNonZero takes.
    const cv::Mat moved = diff > 8;
    if (const char* review = std::getenv("VESK_TEST_OUTPUT")) {
      cv::Mat shown;
      // Back to three channels, so the rectangles can be coloured and hconcat gets matching types.
      cv::cvtColor(moved, shown, cv::COLOR_GRAY2BGR);
      cv::rectangle(shown, face, {0, 0, 255});
      cv::rectangle(shown, r.region, {0, 255, 0});
      cv::Mat row;
      cv::hconcat(std::vector<cv::Mat>{plain, shaped, shown}, row);
      fs::create_directories(review);
      cv::imwrite((fs::path(review) / ("reshape_job_" + std::string(r.name) + ".png")).string(), row);
    }
    EXPECT_GT(cv::countNonZero(moved(r.region)), 40) << "the setting shows where it acts";
    // A clone, because outside(face) is a view: clearing it in `moved` itself would erase the
    // mask.
    cv::Mat outside = moved.clone();
    outside(face).setTo(0);
    EXPECT_EQ(cv::countNonZero(outside), 0) << "nothing changes far from the face";
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk::host
