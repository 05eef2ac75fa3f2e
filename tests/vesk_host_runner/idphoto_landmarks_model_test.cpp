// The idphoto job with either landmark model: each says which ran, and the engine, fed by
// the face networks' points, makes the ID photo that dlib's points make: face slimming
// changes the same pixels by about the same amount.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_job.h"
#include "vision/face_network.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;

TEST(IdPhotoLandmarksModel, TheNetworksPointsMakeTheSameEdit) {
  const std::string portrait = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!fs::exists(portrait)) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  std::string why;
  if (!vision::FaceNetworksAvailable(why)) GTEST_SKIP() << why;
  if (!MakeVisionAnalyzer()) GTEST_SKIP() << "this build has no face detection";
  EXPECT_FALSE(MakeVisionAnalyzer("auto", "mesh")) << "an unknown landmark model";
  const fs::path dir = fs::temp_directory_path() / ("vesk_landmarks_model_" + std::to_string(::getpid()));
  fs::create_directories(dir);

  const auto run = [&](const std::string& model, float slimming) {
    IdPhotoOptions options;
    options.photo = portrait;
    options.backgroundMode = 0;
    options.retouch.clear();
    if (slimming != 0) options.reshape = {{"xiaolian", slimming}};
    options.output = (dir / (model + std::to_string(int(slimming)) + ".png")).string();
    std::ostringstream out, err;
    EXPECT_EQ(RunIdPhotoJob(options, MakeVisionAnalyzer("auto", model), out, err), kIdPhotoWritten) << err.str();
    EXPECT_NE(out.str().find("idphoto: landmarks by " + model + "\n"), std::string::npos) << out.str();
    cv::Mat picture = cv::imread(options.output, cv::IMREAD_COLOR), grey;
    if (!picture.empty()) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    grey.convertTo(grey, CV_32F);
    return grey;
  };
  const cv::Mat plain = run("dlib", 0);
  const cv::Mat dlib = run("dlib", 1), network = run("network", 1);
  ASSERT_FALSE(plain.empty() || dlib.empty() || network.empty());
  ASSERT_EQ(network.size(), dlib.size());
  // How much each slimming changed, and how far apart the two results are.
  const double byDlib = cv::norm(dlib - plain, cv::NORM_L1), byNetwork = cv::norm(network - plain, cv::NORM_L1);
  const double apart = cv::norm(network - dlib, cv::NORM_L1);
  std::printf("slimming changes %.0f (dlib) and %.0f (network); the two differ by %.0f\n", byDlib, byNetwork, apart);
  EXPECT_GT(byDlib, 0);
  EXPECT_NEAR(byNetwork / byDlib, 1.0, 0.35);
  EXPECT_LT(apart, 0.6 * byDlib) << "the networks' slimming moves other pixels than dlib's";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk::host
