// The idphoto job end to end: a real engine through the session runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_job.h"
#include "runner/idphoto_makeup.h"
#include "support/log_capture.h"

#include <unistd.h>

namespace vesk::host {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, which also takes the job's work folder (TMPDIR points into
// it while the folder lives), so a test can see that nothing is left behind. Per
// process: test binaries of several build folders may run at the same time.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() / ("vesk_idphoto_job_" + std::to_string(::getpid()) + "_" + name)) {
    fs::remove_all(path_);
    fs::create_directories(path_ / "tmp");
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir) savedTmpdir_ = tmpdir;
    setenv("TMPDIR", (path_ / "tmp").c_str(), 1);
  }
  ~Folder() {
    savedTmpdir_ ? setenv("TMPDIR", savedTmpdir_->c_str(), 1) : unsetenv("TMPDIR");
    fs::remove_all(path_);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(path_)) names.insert(fs::relative(entry.path(), path_).string());
    return names;
  }

 private:
  fs::path path_;
  std::optional<std::string> savedTmpdir_;
};

struct JobRun {
  int status = -1;
  std::string out, err;
};

JobRun RunJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer) {
  std::ostringstream out, err;
  JobRun run;
  run.status = RunIdPhotoJob(options, analyzer, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::string SamplePortrait() {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!fs::exists(path)) {
    const std::string fetch = std::string("\"") + VESK_SOURCE_DIR + "/scripts/fetch_sample.sh\" >/dev/null 2>&1";
    if (std::system(fetch.c_str()) != 0) return {};
  }
  return fs::exists(path) ? path : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void SaveForReview(const std::string& from, const std::string& name) {
  if (const char* dir = std::getenv("VESK_TEST_OUTPUT")) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    fs::copy_file(from, fs::path(dir) / name, fs::copy_options::overwrite_existing, ignored);
  }
}

TEST(IdPhotoJob, PortraitBecomesAnIdPhoto) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  const cv::Mat photo = cv::imread(portrait, cv::IMREAD_COLOR);

  const struct {
    const char* output;
    const char* background;  // RRGGBB
    cv::Vec3b colour;        // BGR
  } cases[] = {
      {"id.png", "FFFFFF", {255, 255, 255}},
      {"id.jpg", "438EDB", {0xDB, 0x8E, 0x43}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    test::LogCapture log;
    Folder dir(std::string("portrait_") + c.output);
    IdPhotoOptions options;
    options.photo = portrait;
    options.output = dir / c.output;
    options.compare = dir / "compare.png";
    options.mask = dir / "mask.png";
    options.color1 = options.color2 = c.background;
    const JobRun run = RunJob(options, analyzer);
    if (run.status == kIdPhotoEngineFailed &&
        log.contains("Component template \"VeskEditEngine/IDPhoto/Edit_IDPhoto\" does not exist")) {
      GTEST_SKIP() << "the engine has no ID-photo component yet: " << run.err;
    }
    ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
    EXPECT_NE(run.out.find("512 x 512 ID photo"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("idphoto: person mask by "), std::string::npos) << "the job says who found the person";
    EXPECT_EQ(dir.Files(), (std::set<std::string>{c.output, "compare.png", "mask.png", "tmp"}))
        << "nothing but the outputs, and the work folder is gone";
    SaveForReview(options.output, std::string("idphoto_") + c.output);
    SaveForReview(options.compare, std::string("idphoto_compare_") + c.output + ".png");

    const cv::Mat id = cv::imread(options.output, cv::IMREAD_UNCHANGED);
    const cv::Mat mask = cv::imread(options.mask, cv::IMREAD_GRAYSCALE);
    ASSERT_EQ(id.size(), photo.size());
    ASSERT_EQ(mask.size(), photo.size());
    const bool png = c.output == std::string("id.png");
    ASSERT_EQ(id.channels(), png ? 4 : 3) << "only a PNG keeps the cut-out";
    cv::Mat colour = id;
    if (png) cv::cvtColor(id, colour, cv::COLOR_BGRA2BGR);

    // Background: the new colour; person: the photo, lightly retouched.
    const cv::Mat background = mask < 5, person = mask > 250;
    ASSERT_GT(cv::countNonZero(background), 10000);
    ASSERT_GT(cv::countNonZero(person), 10000);
    const cv::Scalar backgroundMean = cv::mean(colour, background);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(backgroundMean[k], c.colour[k], 6) << "channel " << k;
    cv::Mat difference;
    cv::absdiff(colour, photo, difference);
    const cv::Scalar personChange = cv::mean(difference, person);
    EXPECT_LT(personChange[0] + personChange[1] + personChange[2], 3 * 12) << "a natural look";
    if (png) {
      std::vector<cv::Mat> channels;
      cv::split(id, channels);
      EXPECT_LT(cv::mean(channels[3], background)[0], 10) << "the background is cut out";
      EXPECT_GT(cv::mean(channels[3], person)[0], 245);
    }

    const cv::Mat compare = cv::imread(options.compare, cv::IMREAD_COLOR);
    ASSERT_EQ(compare.size(), cv::Size(2 * photo.cols, photo.rows));
    EXPECT_LT(cv::norm(compare(cv::Rect(0, 0, photo.cols, photo.rows)), photo, cv::NORM_L1) / photo.total(), 0.01)
        << "before on the left";
    EXPECT_LT(cv::norm(compare(cv::Rect(photo.cols, 0, photo.cols, photo.rows)), colour, cv::NORM_L1) / photo.total(),
              0.01)
        << "after on the right";
  }
}

TEST(IdPhotoJob, MaskStrokesPaintThePersonMaskBeforeTheSave) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  Folder dir("strokes");
  // Sky in the top right corner, far from the person: added, then partly taken away.
  std::ofstream(dir / "strokes.json") << R"({"strokes":[
      {"mode":"add","size":40,"points":[[400,60],[470,60]]},
      {"mode":"erase","size":40,"points":[[470,30],[470,90]]}]})";
  IdPhotoOptions options;
  options.photo = portrait;
  options.output = dir / "id.png";
  options.maskStrokes = dir / "strokes.json";
  const JobRun run = RunJob(options, analyzer);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  SaveForReview(options.output, "idphoto_mask_strokes.png");
  const cv::Mat id = cv::imread(options.output, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(id.channels(), 4);
  EXPECT_EQ(id.at<cv::Vec4b>(60, 420)[3], 255) << "the stroke made the sky part of the person";
  EXPECT_EQ(id.at<cv::Vec4b>(60, 470)[3], 0) << "the eraser took the stroke's end away";
  EXPECT_EQ(id.at<cv::Vec4b>(140, 420)[3], 0) << "beside the stroke the sky stays background";
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"id.png", "strokes.json", "tmp"}))
      << "the engine's brush files went with the work folder";

  std::ofstream(dir / "strokes.json") << R"({"strokes":[{"mode":"add","size":40,"points":[[600,60]]}]})";
  const JobRun bad = RunJob(options, analyzer);
  EXPECT_EQ(bad.status, kIdPhotoUsage);
  EXPECT_NE(bad.err.find("outside the 512 x 512 photo"), std::string::npos) << bad.err;
}

TEST(IdPhotoJob, AMakeupStyleReachesTheFaceOfTheIdPhoto) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  test::LogCapture log;
  Folder dir("makeup");
  cv::Mat pictures[2];
  const char* styles[2] = {"", "evening:1"};
  for (int i = 0; i < 2; ++i) {
    IdPhotoOptions options;
    std::string error;
    if (*styles[i] != '\0') {
      ASSERT_TRUE(ResolveMakeupStyle(styles[i], options.makeup, options.makeupStrength, error)) << error;
    }
    options.photo = portrait;
    options.output = dir / (std::string("id") + std::to_string(i) + ".png");
    options.mask = dir / (std::string("mask") + std::to_string(i) + ".png");
    const JobRun run = RunJob(options, analyzer);
    ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
    pictures[i] = cv::imread(options.output, cv::IMREAD_COLOR);
    ASSERT_FALSE(pictures[i].empty());
  }
  SaveForReview(dir / "id1.png", "idphoto_makeup_evening.png");
  // The face is made up; the background (the photo's corners) is the same in both.
  cv::Mat difference;
  cv::absdiff(pictures[0], pictures[1], difference);
  cv::Mat changed;
  cv::cvtColor(difference, changed, cv::COLOR_BGR2GRAY);
  EXPECT_GT(cv::countNonZero(changed > 3), 2000);
  EXPECT_EQ(cv::countNonZero(changed(cv::Rect(0, 0, 60, 60)) > 1), 0);
  EXPECT_EQ(cv::countNonZero(changed(cv::Rect(pictures[0].cols - 60, 0, 60, 60)) > 1), 0);
}

TEST(IdPhotoJob, NoFaceWritesNothingAndSaysSo) {
  test::LogCapture log;
  Folder dir("noface");
  cv::Mat gradient(150, 200, CV_8UC3);
  for (int y = 0; y < gradient.rows; ++y) {
    for (int x = 0; x < gradient.cols; ++x) gradient.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 128);
  }
  ASSERT_TRUE(cv::imwrite(dir / "photo.png", gradient));
  std::ofstream(dir / "id.png") << "an earlier ID photo";

  IdPhotoOptions options;
  options.photo = dir / "photo.png";
  options.output = dir / "id.png";
  options.compare = dir / "compare.png";
  options.landmarks = dir / "landmarks.png";
  options.mask = dir / "mask.png";
  const PhotoAnalyzer noFaces = [](const cv::Mat&, PhotoAnalysis& analysis, std::string&) {
    analysis = PhotoAnalysis{};
    return true;
  };
  const JobRun run = RunJob(options, noFaces);
  EXPECT_EQ(run.status, kIdPhotoNoFace) << run.err;
  EXPECT_NE(run.err.find("no face in"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_TRUE(log.contains("编辑人脸数量为空")) << "the engine heard zero faces and took its no-face path";
  EXPECT_EQ(ReadAll(dir / "id.png"), "an earlier ID photo");
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"photo.png", "id.png", "tmp"}));
}

TEST(IdPhotoJob, BadInputStopsBeforeTheEngineWithItsOwnCode) {
  Folder dir("bad");
  std::ofstream(dir / "corrupt.jpg") << "\xFF\xD8 not really a JPEG";
  ASSERT_TRUE(cv::imwrite(dir / "tiny.png", cv::Mat(40, 40, CV_8UC3, cv::Scalar(90, 90, 90))));
  ASSERT_TRUE(cv::imwrite(dir / "fine.png", cv::Mat(200, 200, CV_8UC3, cv::Scalar(90, 90, 90))));

  bool analysed = false;
  const PhotoAnalyzer watching = [&](const cv::Mat&, PhotoAnalysis&, std::string&) {
    analysed = true;
    return true;
  };
  const PhotoAnalyzer broken = [](const cv::Mat&, PhotoAnalysis&, std::string& error) {
    error = "no model";
    return false;
  };
  const struct {
    const char* photo;
    std::string output;
    const PhotoAnalyzer* analyzer;
    int status;
    const char* fragment;
  } cases[] = {
      {"missing.jpg", dir / "id.png", &watching, kIdPhotoBadPhoto, "no photo at"},
      {"corrupt.jpg", dir / "id.png", &watching, kIdPhotoBadPhoto, "not a readable picture"},
      {"tiny.png", dir / "id.png", &watching, kIdPhotoBadPhoto, "too small"},
      {"fine.png", dir / "no/such/folder/id.png", &watching, kIdPhotoWriteFailed, "there is no folder"},
      {"fine.png", dir / "id.png", &broken, kIdPhotoNoVision, "segmentation failed: no model"},
  };
  for (const auto& c : cases) {
    analysed = false;
    IdPhotoOptions options;
    options.photo = dir / c.photo;
    options.output = c.output;
    const JobRun run = RunJob(options, *c.analyzer);
    EXPECT_EQ(run.status, c.status) << c.photo << ": " << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << c.photo << " gave: " << run.err;
    EXPECT_FALSE(analysed) << c.photo << ": the photo never reaches face detection";
    EXPECT_FALSE(fs::exists(dir / "id.png"));
  }
  IdPhotoOptions options;
  options.photo = dir / "fine.png";
  options.output = dir / "id.png";
  EXPECT_EQ(RunJob(options, PhotoAnalyzer{}).status, kIdPhotoNoVision);
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"corrupt.jpg", "tiny.png", "fine.png", "tmp"}));
}

}  // namespace
}  // namespace vesk::host
