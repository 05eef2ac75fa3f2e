/*
 * Runs the photo jobs on real files and checks three things after each: the exit status, the
 * message and what is left on disk. The fixture gives each of its tests an empty folder, which
 * ExpectOnly lists at the end to catch stray output. Command line parsing is tested without the
 * fixture because it touches no files. Tests that need a detectable face start with
 * VESK_REQUIRE_PORTRAIT, while the others make their own pictures.
 */
#include "vision/photo_jobs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "sample_photo.h"
#include "vision/faces_json.h"

namespace vesk::host::vision {
namespace {

namespace fs = std::filesystem;

class PhotoJobs : public testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the running test's name, so tests do not see each other's files.
    // Leftovers of an earlier run are removed first, since ExpectOnly would count them.
    dir_ = fs::path(test::TestOutputDir()) /
           ("jobs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    // Binary mode keeps line ends as they are on disk, so the text can be compared byte for byte.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Nothing but the files named is left in the folder (no temporary files).
  void ExpectOnly(std::vector<std::string> names) const {
    // Directory iteration has no fixed order, so both lists are sorted before they are compared. A
    // subfolder counts as one entry and is not entered.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir_)) found.push_back(e.path().filename().string());
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(found, names);
  }
  fs::path dir_;
};

TEST(PhotoCommandLine, TakesAPhotoAndAnOutputInAnyOrder) {
  const struct {
    std::vector<const char*> args;
    bool ok;
    const char* photo;
    const char* output;
  } cases[] = {
      {{"landmarks", "a.png", "-o", "f.json"}, true, "a.png", "f.json"},
      {{"landmarks", "--output", "f.json", "a.png"}, true, "a.png", "f.json"},
      {{"landmarks", "a.png"}, false, "", ""},
      {{"landmarks", "-o", "f.json"}, false, "", ""},
      {{"landmarks", "a.png", "-o"}, false, "", ""},
      {{"landmarks", "a.png", "b.png", "-o", "f.json"}, false, "", ""},
      {{"landmarks", "a.png", "-o", "f.json", "-o", "g.json"}, false, "", ""},
      {{"landmarks", "a.png", "-x", "-o", "f.json"}, false, "", ""},
  };
  for (const auto& c : cases) {
    PhotoCommandLine line;
    std::string error;
    const bool ok = ParsePhotoCommandLine(static_cast<int>(c.args.size()), c.args.data(), line, error);
    ASSERT_EQ(ok, c.ok) << c.args.size() << " args, " << error;
    if (ok) {
      EXPECT_EQ(line.photo, c.photo);
      EXPECT_EQ(line.output, c.output);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  PhotoCommandLine line;
  std::string error;
  // There is neither a photo nor an output here, which the table above refuses; a request for help
  // is accepted without them.
  const char* help[] = {"mask", "--help"};
  EXPECT_TRUE(ParsePhotoCommandLine(2, help, line, error));
  EXPECT_TRUE(line.help);
}

TEST_F(PhotoJobs, UnreadablePhotosAreBadInputAndWriteNothing) {
  // The file begins with the PNG signature, so it looks like a picture until its content is
  // decoded.
  std::ofstream(Path("corrupt.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n not really a picture";
  // The unnamed stream creates a file of zero bytes and closes it at the end of the statement.
  std::ofstream(Path("empty.jpg"), std::ios::binary);
  for (const std::string& photo : {Path("corrupt.png"), Path("empty.jpg"), Path("missing.png"), dir_.string()}) {
    std::string message;
    EXPECT_EQ(WriteFacesFile(photo, Path("faces.json"), message), kExitBadPhoto) << photo;
    EXPECT_NE(message.find(photo), std::string::npos) << message;
    EXPECT_EQ(WriteMaskFile(photo, Path("mask.png"), message), kExitBadPhoto) << photo;
  }
  ExpectOnly({"corrupt.png", "empty.jpg"});
}

TEST_F(PhotoJobs, APictureWithoutFacesGivesAnEmptyListAndNoMask) {
  cv::Mat gradient(300, 400, CV_8UC3);
  // Blue climbs from 0 in column 0 to 254 in column 399 (399 * 255 / 400, rounded down), while
  // green and red stay fixed.
  for (int x = 0; x < gradient.cols; ++x) gradient.col(x).setTo(cv::Scalar(x * 255 / 400, 90, 200));
  ASSERT_TRUE(cv::imwrite(Path("gradient.png"), gradient));
  std::string message;
  // Finding no face is a status of its own, yet the faces file is still written, with an empty
  // list. The mask job returns the same status but leaves no file.
  EXPECT_EQ(WriteFacesFile(Path("gradient.png"), Path("faces.json"), message), kExitNoFace);
  EXPECT_EQ(Read(Path("faces.json")), "{\"faces\":[]}\n");
  EXPECT_EQ(WriteMaskFile(Path("gradient.png"), Path("mask.png"), message), kExitNoFace);
  // The photo still has no face, but the .jpg output name takes precedence and gives the usage
  // status.
  EXPECT_EQ(WriteMaskFile(Path("gradient.png"), Path("mask.jpg"), message), kExitUsage);
  ExpectOnly({"gradient.png", "faces.json"});
}

TEST_F(PhotoJobs, AnUnwritableOutputFailsAndLeavesNoTemporaryFile) {
  VESK_REQUIRE_PORTRAIT();
  std::string message;
  // The parent folders do not exist and must not be created either: the empty list in ExpectOnly
  // would reveal a new "no" folder.
  EXPECT_EQ(WriteFacesFile(test::SamplePortraitPath(), Path("no/such/folder/faces.json"), message),
            kExitWriteFailed);
  EXPECT_EQ(WriteMaskFile(test::SamplePortraitPath(), Path("no/such/folder/mask.png"), message),
            kExitWriteFailed);
  ExpectOnly({});
}

TEST_F(PhotoJobs, ThePortraitGivesOneFaceAndAMaskOfItsSize) {
  VESK_REQUIRE_PORTRAIT();
  std::string message;
  // An older file at the output is replaced as a whole.
  std::ofstream(Path("faces.json")) << "stale";
  ASSERT_EQ(WriteFacesFile(test::SamplePortraitPath(), Path("faces.json"), message), kExitOk) << message;
  std::vector<HostFace> faces;
  ASSERT_TRUE(FacesFromJson(Read(Path("faces.json")), faces, message)) << message;
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].faceID, 1);
  for (float v : faces[0].points) {
    EXPECT_GT(v, 0.0f);
    EXPECT_LT(v, 1.0f);
  }

  ASSERT_EQ(WriteMaskFile(test::SamplePortraitPath(), Path("mask.png"), message), kExitOk) << message;
  // IMREAD_UNCHANGED keeps the alpha channel; the default mode would return three channels and
  // hide it.
  const cv::Mat mask = cv::imread(Path("mask.png"), cv::IMREAD_UNCHANGED);
  ASSERT_EQ(mask.size(), test::SamplePortrait().size());
  ASSERT_EQ(mask.channels(), 4);
  std::vector<cv::Mat> channels;
  cv::split(mask, channels);
  // Alpha must equal the colour channels at every pixel, as a largest difference of 0 shows.
  for (int c = 1; c < 4; ++c) EXPECT_EQ(cv::norm(channels[0], channels[c], cv::NORM_INF), 0) << c;
  ExpectOnly({"faces.json", "mask.png"});
}

// Several photos in one call: each mask is written (or refused) on its own, the first
// failure is the status, and two photos that would share an output are refused up front.
TEST_F(PhotoJobs, ABatchWritesEachMaskAndReportsTheFirstFailure) {
  VESK_REQUIRE_PORTRAIT();
  cv::Mat gradient(300, 400, CV_8UC3, cv::Scalar(40, 90, 200));
  ASSERT_TRUE(cv::imwrite(Path("gradient.png"), gradient));
  std::vector<std::string> messages;
  // The second photo's failure sets the status, but the portrait's mask stays on disk. Each output
  // takes the photo's name with .png in the given folder.
  EXPECT_EQ(WriteMaskFiles({test::SamplePortraitPath(), Path("gradient.png")}, dir_.string(), messages), kExitNoFace);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("-> " + Path("astronaut.png")), std::string::npos) << messages[0];
  EXPECT_NE(messages[1].find("no face"), std::string::npos) << messages[1];
  EXPECT_EQ(cv::imread(Path("astronaut.png"), cv::IMREAD_UNCHANGED).size(), test::SamplePortrait().size());

  // Different folders and extensions still lead to the same gradient.png. The second photo does
  // not exist, yet the status is usage and not bad photo, so the clash is reported ahead of
  // reading. One message instead of the earlier two shows that the list is started afresh.
  EXPECT_EQ(WriteMaskFiles({Path("gradient.png"), Path("sub/gradient.jpg")}, dir_.string(), messages), kExitUsage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("two photos would write"), std::string::npos) << messages[0];
  ExpectOnly({"gradient.png", "astronaut.png"});
}

}  // namespace
}  // namespace vesk::host::vision
