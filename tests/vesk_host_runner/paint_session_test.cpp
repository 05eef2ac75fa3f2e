// The free-brush session of examples/paint_session.txt on the sample portrait, end to end
// through the engine's C API: what the saved picture shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "runner/session.h"
#include "support/log_capture.h"

namespace vesk::host {
namespace {

// The largest channel difference inside `box` (top-left origin).
double MaxDiff(const cv::Mat& a, const cv::Mat& b, cv::Rect box) {
  cv::Mat diff;
  cv::absdiff(a(box), b(box), diff);
  double worst = 0;
  cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
  return worst;
}

TEST(PaintSession, ThreeBrushesOneUndoneAndTheSavedPictureShowsTheOthers) {
  const std::string source = VESK_SOURCE_DIR;
  const cv::Mat photo = cv::imread(source + "/out/samples/astronaut.png", cv::IMREAD_COLOR);
  if (photo.empty()) GTEST_SKIP() << "scripts/fetch_sample.sh fetches the sample portrait";
  std::ifstream example(source + "/examples/paint_session.txt");
  std::stringstream text;
  text << example.rdbuf();
  std::string script = text.str();
  const std::string saved =
      (std::filesystem::temp_directory_path() / ("vesk_paint_" + std::to_string(::getpid()) + ".png")).string();
  script.replace(script.find("out/paint_session.png"), 21, saved);
  script.replace(script.find("out/samples/"), 12, source + "/out/samples/");
  script.replace(script.find("examples/brushes/oil"), 20, source + "/examples/brushes/oil");
  // Operations this component does not offer fail as one log line each; the session goes on.
  script.replace(script.find("final-output"), 0, "send ResetBrushMask\nsend SetBrushMaskHighlightColor ff0000,00ff00\n");
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vesk_paint_" + std::to_string(::getpid()) + ".txt")).string();
  std::ofstream(path) << script;

  test::LogCapture log;
  std::ostringstream out, err;
  Session session(out, err, {});
  ASSERT_EQ(session.Run(path), 0) << err.str();
  EXPECT_EQ(log.count("KalBrushControl.ResetBrushMask is not implemented"), 1u);
  EXPECT_EQ(log.count("KalBrushControl.SetBrushMaskHighlightColor is not implemented"), 1u);

  const cv::Mat picture = cv::imread(saved, cv::IMREAD_COLOR);
  ASSERT_EQ(picture.size(), photo.size());
  // The red line (screen y 200 from the bottom, x 120 to 400) is there ...
  const cv::Vec3b line = picture.at<cv::Vec3b>(512 - 205, 300);
  EXPECT_GT(line[2], 190);
  EXPECT_LT(line[1], 70);
  // ... the mosaic over the visor changed the picture ...
  EXPECT_GT(MaxDiff(picture, photo, {260, 170, 60, 20}), 20);
  // ... the undone oil stroke along the left left nothing, and neither did anything else
  // far from the strokes.
  EXPECT_LE(MaxDiff(picture, photo, {40, 120, 60, 290}), 2);
  EXPECT_LE(MaxDiff(picture, photo, {0, 420, 512, 92}), 2);
  std::filesystem::remove(saved);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace vesk::host
