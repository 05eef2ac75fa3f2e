// The idphoto job end to end: a real engine through the session runner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <map>

#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/face_choice.h"
#include "runner/idphoto_job.h"
#include "runner/idphoto_makeup.h"
#include "runner/idphoto_pictures.h"
#include "runner/picture_density.h"
#include "synthetic_face.h"
#include "vesk/vesk_engine.h"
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
  // path_ is computed before the body sets TMPDIR, so it lies in the original temporary folder.
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() / ("vesk_idphoto_job_" + std::to_string(::getpid()) + "_" + name)) {
    // A folder left by an earlier process with the same id would spoil the file lists. tmp has to
    // exist before the job makes its work folder in it.
    fs::remove_all(path_);
    fs::create_directories(path_ / "tmp");
    const char* tmpdir = std::getenv("TMPDIR");
    // Copied at once, since setenv may invalidate the pointer from getenv. No value means the
    // variable was unset, which the destructor restores as unset rather than empty.
    if (tmpdir) savedTmpdir_ = tmpdir;
    setenv("TMPDIR", (path_ / "tmp").c_str(), 1);
  }
  ~Folder() {
    savedTmpdir_ ? setenv("TMPDIR", savedTmpdir_->c_str(), 1) : unsetenv("TMPDIR");
    fs::remove_all(path_);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Lists folders too, relative to the root: that is why the expected sets name tmp, and a work
  // folder left behind would appear as a further name under tmp/.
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

// Waits (up to half a minute) until an engine holds GL objects: true when the engine was
// started while the caller ran.
bool EngineRunsMeanwhile() {
  // 3000 polls of 10 ms. The count is not tied to one engine, so it proves a new start only if
  // earlier engines have released their objects.
  for (int i = 0; i < 3000; ++i) {
    if (vesk_engine_live_gl_objects() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Returns an empty path when the sample cannot be had, on which the callers skip. The fetch script
// runs when the file is not there yet.
std::string SamplePortrait() {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!fs::exists(path)) {
    const std::string fetch = std::string("\"") + VESK_SOURCE_DIR + "/scripts/fetch_sample.sh\" >/dev/null 2>&1";
    if (std::system(fetch.c_str()) != 0) return {};
  }
  // The file is looked for again, as a script that ends with 0 is no proof that it wrote the
  // picture.
  return fs::exists(path) ? path : std::string();
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A missing file reads as an empty string, so comparing with known text also proves that the file
// exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Copies an output aside when VESK_TEST_OUTPUT names a folder. Errors are dropped, so a failed
// copy does not fail the test.
void SaveForReview(const std::string& from, const std::string& name) {
  if (const char* dir = std::getenv("VESK_TEST_OUTPUT")) {
    std::error_code ignored;
    fs::create_directories(dir, ignored);
    fs::copy_file(from, fs::path(dir) / name, fs::copy_options::overwrite_existing, ignored);
  }
}

// The mask the job writes divides the result into background and person, and the two are judged
// separately: the first against the requested colour, the second against the input photo. Three
// outputs cover PNG, JPEG and the transparent cut-out.
TEST(IdPhotoJob, PortraitBecomesAnIdPhoto) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  const cv::Mat photo = cv::imread(portrait, cv::IMREAD_COLOR);

  // A coloured background is what a viewer shows: opaque unless the cut-out is asked for.
  const struct {
    const char* output;
    const char* background;  // RRGGBB
    // OpenCV stores blue first, so 438EDB, with red 0x43, green 0x8E and blue 0xDB, is written
    // here in reverse: 219, 142, 67.
    cv::Vec3b colour;        // BGR
    bool keepAlpha;
  } cases[] = {
      {"id.png", "438EDB", {0xDB, 0x8E, 0x43}, false},
      {"id.jpg", "438EDB", {0xDB, 0x8E, 0x43}, false},
      {"cut.png", "FFFFFF", {255, 255, 255}, true},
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
    // Equal colours make the background flat, so a single mean can be compared with it.
    options.color1 = options.color2 = c.background;
    options.keepAlpha = c.keepAlpha;
    const JobRun run = RunJob(options, analyzer);
    // Both signs are needed to skip, because the status alone would let other engine failures pass
    // unseen. The skip returns from the whole test, not just from this case.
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
    EXPECT_EQ(ReadPictureDpi(ReadBytes(options.output)), 300) << "the sample's print resolution is kept";
    // True for the cut-out, not for the file type: id.png is a PNG as well, yet has three
    // channels.
    const bool png = c.keepAlpha;
    ASSERT_EQ(id.channels(), png ? 4 : 3) << "only --keep-alpha keeps the cut-out";
    cv::Mat colour = id;
    // Drops alpha without blending, so the colours under transparent pixels are compared as
    // stored.
    if (png) cv::cvtColor(id, colour, cv::COLOR_BGRA2BGR);

    // Background: the new colour; person: the photo, lightly retouched.
    const cv::Mat background = mask < 5, person = mask > 250;
    // Mask values from 5 to 250 belong to neither region, which keeps the soft edge out of both
    // means. The counts guard against a mean over next to nothing; 10000 is about 4% of a 512 x
    // 512 photo.
    ASSERT_GT(cv::countNonZero(background), 10000);
    ASSERT_GT(cv::countNonZero(person), 10000);
    const cv::Scalar backgroundMean = cv::mean(colour, background);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(backgroundMean[k], c.colour[k], 6) << "channel " << k;
    cv::Mat difference;
    cv::absdiff(colour, photo, difference);
    const cv::Scalar personChange = cv::mean(difference, person);
    // The limit is 36 over the sum of three channel means, an average change of 12 levels per
    // channel.
    EXPECT_LT(personChange[0] + personChange[1] + personChange[2], 3 * 12) << "a natural look";
    if (png) {
      std::vector<cv::Mat> channels;
      cv::split(id, channels);
      EXPECT_LT(cv::mean(channels[3], background)[0], 10) << "the background is cut out";
      EXPECT_GT(cv::mean(channels[3], person)[0], 245);
    }

    const cv::Mat compare = cv::imread(options.compare, cv::IMREAD_COLOR);
    ASSERT_EQ(compare.size(), cv::Size(2 * photo.cols, photo.rows));
    // NORM_L1 adds up the channels while total() counts pixels, so the limit is the summed channel
    // difference per pixel: 0.01 allows one level in a hundred pixels, and the 8 used for JPEG
    // below about 2.7 levels per channel.
    EXPECT_LT(cv::norm(compare(cv::Rect(0, 0, photo.cols, photo.rows)), photo, cv::NORM_L1) / photo.total(), 0.01)
        << "before on the left";
    // The comparison is made from the picture before JPEG encoding.
    const bool jpeg = !IsPngPath(options.output);
    EXPECT_LT(cv::norm(compare(cv::Rect(photo.cols, 0, photo.cols, photo.rows)), colour, cv::NORM_L1) / photo.total(),
              jpeg ? 8.0 : 0.01)
        << "after on the right";
  }
}

// Paints on background, then reads alpha at three points: on the added stroke, where the eraser
// crossed it, and below both. The expected values need the strokes applied in file order, with the
// eraser second.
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
  options.keepAlpha = true;  // the strokes show in the cut-out
  options.maskStrokes = dir / "strokes.json";
  const JobRun run = RunJob(options, analyzer);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  SaveForReview(options.output, "idphoto_mask_strokes.png");
  const cv::Mat id = cv::imread(options.output, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(id.channels(), 4);
  // at takes the row and then the column, so this is x 420, y 60: 50 pixels from the eraser's line
  // at x 470 and out of its reach.
  EXPECT_EQ(id.at<cv::Vec4b>(60, 420)[3], 255) << "the stroke made the sky part of the person";
  EXPECT_EQ(id.at<cv::Vec4b>(60, 470)[3], 0) << "the eraser took the stroke's end away";
  EXPECT_EQ(id.at<cv::Vec4b>(140, 420)[3], 0) << "beside the stroke the sky stays background";
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"id.png", "strokes.json", "tmp"}))
      << "the engine's brush files went with the work folder";

  // x 600 lies beyond the 512 columns. The options are reused and the file is overwritten, so the
  // strokes are what changed.
  std::ofstream(dir / "strokes.json") << R"({"strokes":[{"mode":"add","size":40,"points":[[600,60]]}]})";
  const JobRun bad = RunJob(options, analyzer);
  // A stroke outside the photo counts as wrong usage, not as a bad photo.
  EXPECT_EQ(bad.status, kIdPhotoUsage);
  EXPECT_NE(bad.err.find("outside the 512 x 512 photo"), std::string::npos) << bad.err;
}

// Runs the job twice on one photo, without and with a style, and compares the two results with
// each other rather than with the photo. Retouching common to both runs cancels out, and what is
// left is the makeup.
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
      // Fills the makeup and its strength from one text, here the style evening at strength 1; the
      // run with the empty text keeps the defaults.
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
  // Differences up to 3 grey levels do not count as makeup here, while the corners below may
  // differ by at most 1.
  EXPECT_GT(cv::countNonZero(changed > 3), 2000);
  EXPECT_EQ(cv::countNonZero(changed(cv::Rect(0, 0, 60, 60)) > 1), 0);
  // On a photo 512 pixels wide this is columns 452 to 511.
  EXPECT_EQ(cv::countNonZero(changed(cv::Rect(pictures[0].cols - 60, 0, 60, 60)) > 1), 0);
}

// The analyzer succeeds with an empty result, which is a different outcome from a failed analysis:
// kIdPhotoNoFace instead of kIdPhotoNoVision. The side pictures are requested too, so that a stray
// write of one would show in the file list.
TEST(IdPhotoJob, NoFaceWritesNothingAndSaysSo) {
  test::LogCapture log;
  Folder dir("noface");
  cv::Mat gradient(150, 200, CV_8UC3);
  for (int y = 0; y < gradient.rows; ++y) {
    // The width of 200 and the height of 150 keep both ramps within a byte. What the picture shows
    // does not matter to the stub analyzer.
    for (int x = 0; x < gradient.cols; ++x) gradient.at<cv::Vec3b>(y, x) = cv::Vec3b(x, y, 128);
  }
  ASSERT_TRUE(cv::imwrite(dir / "photo.png", gradient));
  // Stands for a result the user already has; a run that fails must leave its bytes as they are.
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

// Each row breaks one thing and expects its own status and message. The first four rows stop the
// job before the analyzer is called; in the last one the analyzer itself fails.
TEST(IdPhotoJob, BadInputStopsBeforeTheEngineWithItsOwnCode) {
  Folder dir("bad");
  // FF D8 are the first bytes of a real JPEG, so a look at the signature is not enough to refuse
  // the file and the decoding has to fail.
  std::ofstream(dir / "corrupt.jpg") << "\xFF\xD8 not really a JPEG";
  ASSERT_TRUE(cv::imwrite(dir / "tiny.png", cv::Mat(40, 40, CV_8UC3, cv::Scalar(90, 90, 90))));
  ASSERT_TRUE(cv::imwrite(dir / "fine.png", cv::Mat(200, 200, CV_8UC3, cv::Scalar(90, 90, 90))));

  // Set by the watching analyzer when it is called. The broken one leaves it alone, so the check
  // in the loop holds for its row as well.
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
  // An empty std::function stands for a build without vision. The job has to test for it, as
  // calling it would throw.
  EXPECT_EQ(RunJob(options, PhotoAnalyzer{}).status, kIdPhotoNoVision);
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"corrupt.jpg", "tiny.png", "fine.png", "tmp"}));
}

}  // namespace
}  // namespace vesk::host

namespace vesk::host {
namespace {

// Strong whitening (or darkening) fades out towards the face's edge: on an evenly
// skin-coloured photo the only thing that shapes the change is the face mask, and its
// outline must leave no step (a hard mask edge draws a band around the face).
TEST(IdPhotoJob, WhiteningFadesOutAtTheFaceEdge) {
  // Subtracts a darkened run from a plain one, finds the deepest change and the steepest slope
  // outside the facial features, and bounds their ratio. Using the ratio makes the limit
  // independent of how strong the effect is.
  Folder dir("whiten");
  const cv::Size size(400, 520);
  const cv::Point2f eyes(200, 210);
  const std::vector<cv::Point2f> points = fixture::FaceLandmarks(eyes, 70);
  ASSERT_TRUE(cv::imwrite(dir / "skin.png", cv::Mat(size, CV_8UC3, cv::Scalar(140, 165, 215))));
  // Landmarks and mask are built from the same eye position and distance, since a flat photo holds
  // no face to detect. The lambda borrows points, size and eyes, which outlive the runs.
  const PhotoAnalyzer drawn = [&](const cv::Mat&, PhotoAnalysis& analysis, std::string&) {
    analysis = PhotoAnalysis{};
    analysis.faces = {fixture::ToHostFace(points, size)};
    analysis.mask = fixture::PersonMask(size, eyes, 70);
    return true;
  };
  cv::Mat luminance[2];
  const float whiten[2] = {0.0f, -1.0f};
  for (int i = 0; i < 2; ++i) {
    IdPhotoOptions options;
    options.photo = dir / "skin.png";
    options.output = dir / ("whiten" + std::to_string(i) + ".png");
    // mopi stays at 0 in both runs, so meibai is the one retouch value that differs.
    options.retouch = {{"mopi", 0.0f}, {"meibai", whiten[i]}};
    const JobRun run = RunJob(options, drawn);
    ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
    SaveForReview(options.output, "idphoto_whiten_" + std::to_string(i) + ".png");
    cv::cvtColor(cv::imread(options.output, cv::IMREAD_COLOR), luminance[i], cv::COLOR_BGR2GRAY);
    // Floating point keeps negative differences, which an 8-bit subtraction would clip to 0.
    luminance[i].convertTo(luminance[i], CV_32F);
  }
  // Positive where the second run is darker, so the maximum below is the deepest darkening.
  const cv::Mat change = luminance[0] - luminance[1];
  double most = 0;
  cv::minMaxLoc(change, nullptr, &most);
  ASSERT_GT(most, 20) << "whitening -1 darkens the skin";
  // The features inside the face (brows, eyes, nose, mouth) are left out of the effect on
  // purpose; the band is about the face's outline.
  std::vector<cv::Point> inner, hull;
  // Points 0 to 32 are the contour, so counting from 33 takes features inside it.
  for (size_t i = 33; i < 104; ++i) inner.emplace_back(cvRound(points[i].x), cvRound(points[i].y));
  cv::convexHull(inner, hull);
  cv::Mat outside(size, CV_8U, cv::Scalar(255));
  cv::fillConvexPoly(outside, hull, cv::Scalar(0));
  // Eroding with a 41-pixel ellipse pulls the permitted area back by 20 pixels around the hull, so
  // slopes at the features' own edges are not measured.
  cv::erode(outside, outside, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(41, 41)));
  cv::Mat dx, dy, step;
  // A 3 x 3 Sobel weighs a difference over two pixels by 1 + 2 + 1, so a ramp of one level per
  // pixel gives 8; the factor 1 / 8 turns the result into levels per pixel.
  cv::Sobel(change, dx, CV_32F, 1, 0, 3, 1.0 / 8);
  cv::Sobel(change, dy, CV_32F, 0, 1, 3, 1.0 / 8);
  cv::magnitude(dx, dy, step);
  double steepest = 0;
  cv::Point where;
  // Searches where the mask is non-zero. With a depth of 50, the limit of 0.2 below allows a slope
  // of less than 10 levels per pixel.
  cv::minMaxLoc(step, nullptr, &steepest, nullptr, &where, outside);
  // The change fades over more than five pixels on a face of 70-pixel eye distance; a hard
  // mask edge, cut by the face mesh, steps by a third of the depth in one pixel.
  EXPECT_LT(steepest / most, 0.2) << "steepest step of the change per pixel, against its depth " << most << ", at " << where;
  if (const char* out = std::getenv("VESK_TEST_OUTPUT")) {
    cv::Mat view;
    // Scales the deepest change to 255; negative changes are clipped to 0.
    change.convertTo(view, CV_8U, 255.0 / most);
    cv::imwrite(std::string(out) + "/idphoto_whiten_change.png", view);
  }
}

}  // namespace
}  // namespace vesk::host

namespace vesk::host {
namespace {

// The whole ID-photo tool on the sample: a passport photo under a file size, its print
// sheet and its compliance report.
TEST(IdPhotoJob, PassportPhotoWithSheetAndReport) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer();
  if (!analyzer) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  Folder dir("passport");
  IdPhotoOptions options;
  options.photo = portrait;
  options.output = dir / "passport.jpg";
  options.size = "passport";
  options.level = true;
  // Counted in units of 1024, so the check below is for 40960 bytes.
  options.maxKb = 40;
  options.sheet = "6x4in";
  options.report = dir / "report.json";
  options.color1 = options.color2 = "438EDB";
  const JobRun run = RunJob(options, analyzer);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  // The sheet's name is derived from the output's, with _sheet put before the extension.
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"passport.jpg", "passport_sheet.jpg", "report.json", "tmp"}));
  SaveForReview(options.output, "idphoto_passport.jpg");
  SaveForReview(dir / "passport_sheet.jpg", "idphoto_passport_sheet.jpg");
  SaveForReview(options.report, "idphoto_passport_report.json");

  const std::vector<uint8_t> bytes = ReadBytes(options.output);
  EXPECT_LE(bytes.size(), 40u * 1024);
  EXPECT_EQ(ReadPictureDpi(bytes), 300);
  const cv::Mat id = cv::imdecode(bytes, cv::IMREAD_COLOR);
  // 35 / 25.4 * 300 = 413.39 and 45 / 25.4 * 300 = 531.50, just under the half, which give 413 x
  // 531.
  ASSERT_EQ(id.size(), cv::Size(413, 531)) << "35 x 45 mm at 300 dpi";
  // The new background at the top corners, the person in the lower middle.
  const cv::Vec3b corner = id.at<cv::Vec3b>(5, 5), blue(0xDB, 0x8E, 0x43);
  // Converted to doubles because subtracting byte vectors saturates at 0. The norm is the distance
  // over the three channels together, so 12 is about 7 levels in each.
  EXPECT_LT(cv::norm(cv::Vec3d(corner) - cv::Vec3d(blue)), 12) << "the background";
  const cv::Mat sheet = cv::imread(dir / "passport_sheet.jpg", cv::IMREAD_COLOR);
  // The sheet stands upright although its format is written 6x4in. Two copies across take 826 of
  // the 1200 pixels and three down 1593 of the 1800, leaving the rest for gaps and margins.
  EXPECT_EQ(sheet.size(), cv::Size(1200, 1800)) << "4 x 6 in at 300 dpi";
  EXPECT_NE(run.out.find("6 copies (2 x 3) on 6x4in"), std::string::npos) << run.out;

  const nlohmann::json report = nlohmann::json::parse(ReadAll(options.report));
  EXPECT_EQ(report["format"]["name"], "passport");
  std::map<std::string, nlohmann::json> rules;
  // Indexed by name, so the order of the rules in the report is free.
  for (const auto& rule : report["rules"]) rules[rule["name"]] = rule;
  for (const char* name : {"one face", "head height", "eye line", "resolution", "roll", "yaw", "pitch", "eyes open",
                           "mouth closed", "face exposure", "face contrast", "sharpness", "background uniformity"}) {
    // Stops here when a rule is absent, as operator[] on the map would otherwise insert a null
    // entry.
    ASSERT_TRUE(rules.contains(name)) << name;
    EXPECT_TRUE(rules[name].contains("value") && rules[name].contains("limit")) << name;
  }
  for (const char* passing : {"one face", "head height", "eye line", "roll", "yaw", "pitch", "eyes open",
                              "face exposure", "face contrast", "sharpness", "background uniformity"}) {
    EXPECT_TRUE(rules[passing]["pass"]) << passing << ": " << rules[passing].dump();
  }
  // The sample is 512 pixels: a 35 x 45 mm photo at 300 dpi needs more, and she smiles.
  EXPECT_FALSE(rules["resolution"]["pass"]);
  EXPECT_FALSE(rules["mouth closed"]["pass"]);
  // The two failed rules make the report as a whole fail, though the job still wrote the photo and
  // returned kIdPhotoWritten.
  EXPECT_FALSE(report["passed"]);
  EXPECT_NE(run.out.find("rules pass; fails: resolution"), std::string::npos) << run.out;
}

// Several faces: the largest is edited and named, implausible ones are left out with the
// reason, and --face picks another; a photo without room for the format says so.
TEST(IdPhotoJob, ChoosesAmongFacesAndRefusesAPhotoWithoutRoom) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer vision = MakeVisionAnalyzer();
  if (!vision) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  // Beside the real face: the same face upside down (the kind of face a badge gives) and
  // a smaller copy in the corner.
  const PhotoAnalyzer crowded = [&](const cv::Mat& bgr, PhotoAnalysis& analysis, std::string& error) {
    // The first face is copied below, so an analysis without one is reported as a failure instead
    // of reading past the end.
    if (!vision(bgr, analysis, error) || analysis.faces.empty()) return false;
    HostFace flipped = analysis.faces[0], small = analysis.faces[0];
    // Points hold x and y in turn, as fractions of the photo, so the odd indices are y: 0.4
    // becomes 0.6. x stays as it is, which makes this a mirror image and not a rotation.
    for (size_t i = 1; i < flipped.points.size(); i += 2) flipped.points[i] = 1 - flipped.points[i];
    // Shrinks both axes to 40% and shifts them by 0.1, so 0.5 becomes 0.3.
    for (float& v : small.points) v = 0.1f + v * 0.4f;
    // The braced list copies faces[0] before the assignment replaces the vector it comes from.
    analysis.faces = {analysis.faces[0], flipped, small};
    return true;
  };
  Folder dir("faces");
  IdPhotoOptions options;
  options.photo = portrait;
  options.output = dir / "id.png";
  JobRun run = RunJob(options, crowded);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  EXPECT_NE(run.out.find("face 2 of 3 left out: its landmarks are not in a face's order"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 face(s) in"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("editing face 1, the largest"), std::string::npos) << run.out;
  // Counts plausible faces, so 2 means the small copy, which is third in the list.
  options.face = 2;
  run = RunJob(options, crowded);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  // The line break right after the number shows that this face is not called the largest.
  EXPECT_NE(run.out.find("editing face 2\n"), std::string::npos) << run.out;
  // Three faces are found but the flipped one does not count, so 3 is beyond the range.
  options.face = 3;
  run = RunJob(options, crowded);
  EXPECT_EQ(run.status, kIdPhotoNoFace);
  EXPECT_NE(run.err.find("more faces than the 2"), std::string::npos) << run.err;

  // The sample with its top cut off: the hair reaches the edge.
  const cv::Mat photo = cv::imread(portrait, cv::IMREAD_COLOR);
  // Drops the top 45 rows, which leaves 467 of the sample's 512.
  ASSERT_TRUE(cv::imwrite(dir / "cut.png", photo.rowRange(45, photo.rows)));
  // Starts again from the defaults, as the face number 3 of the run before would be refused on its
  // own account.
  options = IdPhotoOptions{};
  options.photo = dir / "cut.png";
  options.output = dir / "cut_id.png";
  options.size = "passport";
  run = RunJob(options, vision);
  EXPECT_EQ(run.status, kIdPhotoDoesNotFit) << run.err;
  EXPECT_NE(run.err.find("top edge of the photo"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir / "cut_id.png"));
}

// The engine starts and takes the photo while the host still looks for faces and the
// person; it hears them when they are known, and the picture is the same as ever.
TEST(IdPhotoJob, TheEngineStartsWhileTheHostLooksForFaces) {
  const std::string portrait = SamplePortrait();
  if (portrait.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const PhotoAnalyzer vision = MakeVisionAnalyzer();
  if (!vision) GTEST_SKIP() << "this build has no face detection (OpenCV and dlib)";
  test::LogCapture log;
  Folder dir("overlap");
  bool engineRan = false;
  // Holds the analysis back until the engine owns GL objects. Were the job to wait for faces
  // before starting the engine, the poll would run out after 30 seconds and engineRan would be
  // false.
  const PhotoAnalyzer late = [&](const cv::Mat& bgr, PhotoAnalysis& analysis, std::string& error) {
    engineRan = EngineRunsMeanwhile();
    return vision(bgr, analysis, error);
  };
  IdPhotoOptions options;
  options.photo = portrait;
  options.output = dir / "id.png";
  options.timings = true;
  const JobRun run = RunJob(options, late);
  ASSERT_EQ(run.status, kIdPhotoWritten) << run.err;
  EXPECT_TRUE(engineRan) << "the engine waited for the host's faces before it started";
  EXPECT_TRUE(log.contains("编辑人脸检测完成：1")) << "the engine heard the one face";
  for (const char* step : {"faces and landmarks", "person mask", "engine waits for faces", "engine saves",
                           "encode the result", "total"}) {
    // The space after the step's name keeps a longer name that begins the same from matching.
    EXPECT_NE(run.out.find(std::string("idphoto: time ") + step + " "), std::string::npos) << step << "\n" << run.out;
  }
  const cv::Mat id = cv::imread(dir / "id.png", cv::IMREAD_UNCHANGED);
  ASSERT_EQ(id.size(), cv::imread(portrait).size());
  // Reading a Vec3b fits because the result has three channels when keepAlpha is not set.
  EXPECT_EQ(id.at<cv::Vec3b>(5, 5), cv::Vec3b(255, 255, 255)) << "the background is the default white";
  EXPECT_EQ(vesk_engine_live_gl_objects(), 0);
  EXPECT_EQ(dir.Files(), (std::set<std::string>{"id.png", "tmp"}));
}

// The host's analysis fails (or throws) after the engine has started: the engine hears no
// face and goes, nothing is written, an earlier output stays, and no GL object is left.
TEST(IdPhotoJob, AVisionFailureWhileTheEngineRunsLeavesNothing) {
  // Both analyzers wait for the engine first, so the failure comes while it is running and the job
  // has to shut it down before it returns.
  Folder dir("late_failure");
  ASSERT_TRUE(cv::imwrite(dir / "photo.png", cv::Mat(200, 200, CV_8UC3, cv::Scalar(90, 120, 150))));
  std::ofstream(dir / "id.png") << "an earlier ID photo";
  bool engineRan = false;
  const PhotoAnalyzer fails = [&](const cv::Mat&, PhotoAnalysis&, std::string& error) {
    engineRan = EngineRunsMeanwhile();
    error = "the model went away";
    return false;
  };
  // The return type is spelled out since a body that only throws would be deduced as void and
  // would not convert to a PhotoAnalyzer.
  const PhotoAnalyzer throws = [&](const cv::Mat&, PhotoAnalysis&, std::string&) -> bool {
    engineRan = EngineRunsMeanwhile();
    throw std::runtime_error("out of memory in the detector");
  };
  const struct {
    const PhotoAnalyzer* analyzer;
    const char* fragment;
  } cases[] = {{&fails, "the model went away"}, {&throws, "out of memory in the detector"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    // A new capture for each case, so the second cannot pass on log lines from the first.
    test::LogCapture log;
    engineRan = false;
    IdPhotoOptions options;
    options.photo = dir / "photo.png";
    options.output = dir / "id.png";
    options.mask = dir / "mask.png";
    const JobRun run = RunJob(options, *c.analyzer);
    // An exception ends in the same status as a returned failure, with its text in the message, so
    // it does not escape the job.
    EXPECT_EQ(run.status, kIdPhotoNoVision) << run.err;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    EXPECT_TRUE(engineRan);
    EXPECT_TRUE(log.contains("编辑人脸数量为空")) << "the engine heard no face";
    EXPECT_EQ(ReadAll(dir / "id.png"), "an earlier ID photo");
    // The next case relies on this as well: objects left over would make EngineRunsMeanwhile
    // return true at once.
    EXPECT_EQ(vesk_engine_live_gl_objects(), 0);
    EXPECT_EQ(dir.Files(), (std::set<std::string>{"photo.png", "id.png", "tmp"}));
  }
}

}  // namespace
}  // namespace vesk::host
