// The session runner end to end: a real engine on the runner's own GL context.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>

#include "runner/session.h"
#include "support/log_capture.h"

namespace vesk::host {
namespace {

// The process id in the name keeps test processes running side by side from overwriting each
// other's scripts. The unnamed stream closes at the end of its statement, so the text is on disk
// before the path is returned.
std::string WriteScript(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("vesk_runner_" + std::to_string(::getpid()) + "_" + name + ".txt");
  std::ofstream(path) << text;
  return path.string();
}

// The status starts at -1, which matches neither the 0 nor the 2 that the tests expect.
struct RunResult {
  int status = -1;
  std::string out, err;
};

// Each call runs a new Session, so nothing held in a session carries over between cases. The
// streams are declared before the session that writes to them and so outlive it.
RunResult RunScript(const std::string& name, const std::string& text) {
  std::ostringstream out, err;
  Session session(out, err, {});
  RunResult run;
  run.status = session.Run(WriteScript(name, text));
  run.out = out.str();
  run.err = err.str();
  return run;
}

TEST(Session, LaunchExitRelaunchAndAnUnknownMessage) {
  // Has to exist before the run, since the checks count lines logged while the script plays.
  test::LogCapture log;
  std::ifstream example(std::string(VESK_SOURCE_DIR) + "/examples/launch_session.txt");
  std::stringstream text;
  text << example.rdbuf();
  const RunResult run = RunScript("launch", text.str());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(log.count("From Tavo :启动Start:EditEngine"), 1u);
  EXPECT_EQ(log.count("From Tavo :启动EditEngineLaunch"), 2u);
  EXPECT_EQ(log.count("From Tavo :关闭EditEngineExit"), 1u);
  EXPECT_EQ(log.count("NoSuchMessage"), 1u) << "an unknown message is logged once";
}

// Each fragment begins with the line number between colons, so the check ties the message to its
// line: the bad command after a valid send must give ":2:".
TEST(Session, ScriptErrorsStopWithStatusTwoAndTheLine) {
  const struct {
    const char* name;
    const char* text;
    const char* fragment;
  } cases[] = {
      {"unknown", "send EditEngineLaunch\nfly away\n", ":2: unknown command 'fly'"},
      {"faces", "faces /no/such/faces.json\n", ":1: cannot read faces file"},
      {"upload", "frames 1\nupload /no/such/picture.png\n", ":2: cannot read image"},
      {"screenshot_early", "screen 0 0\n", ":1: usage: screen"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunScript(c.name, c.text);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << c.name << ": " << run.err;
  }
  std::ostringstream out, err;
  // A script that cannot be opened ends with the same status as a script error.
  EXPECT_EQ(Session(out, err, {}).Run("/no/such/script.txt"), 2);
}

// The face has a single point, two numbers, where 106 points of x and y make 212; the error has to
// name that count.
TEST(Session, FacesFileMustHoldWholeFaces) {
  const auto path = std::filesystem::temp_directory_path() / ("vesk_runner_short_faces_" + std::to_string(::getpid()) + ".json");
  std::ofstream(path) << R"({"faces":[{"yaw":0,"pitch":0,"roll":0,"faceID":1,"points":[0.5,0.5]}]})";
  std::string error;
  EXPECT_FALSE(ReadFacesFile(path.string(), error));
  EXPECT_NE(error.find("212"), std::string::npos) << error;
}

TEST(Session, ScreenshotWritesTheViewAtTheScreenSize) {
  const auto shot = std::filesystem::temp_directory_path() / ("vesk_runner_shot_" + std::to_string(::getpid()) + ".png");
  // Removes any leftover picture, so that the file found later was written by this run.
  std::filesystem::remove(shot);
  const RunResult run = RunScript("shot", "screen 64 48\nframes 1\nscreenshot " + shot.string() + "\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(std::filesystem::exists(shot));
  std::ifstream png(shot, std::ios::binary);
  // Reaches just past the size fields of a PNG: 8 bytes of signature, 4 of chunk length and 4 of
  // chunk type put the width at byte 16 and the height at byte 20. After a short read the missing
  // bytes stay zero and the size checks fail.
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  // PNG stores numbers with the high byte first: 0, 0, 0, 64 reads as 64.
  const auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(be32(16), 64);
  EXPECT_EQ(be32(20), 48);
}

TEST(Session, AwaitRunsFramesUntilTheCallArrivesAndTakesOneCallEach) {
  const auto photo = std::filesystem::temp_directory_path() / ("vesk_runner_await_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(cv::imwrite(photo.string(), cv::Mat(64, 64, CV_8UC3, cv::Scalar(50, 100, 150))));
  const std::string start = "faces none\nsend EditEngineLaunch\nsend SetEditSourceTexture 0,0,0," + photo.string() + "\n";
  // A call that came during earlier frames satisfies a later await, but each await uses one up: in
  // "taken_once" the second await finds nothing left and runs out after its 5 frames.
  const struct {
    const char* name;
    std::string tail;
    int status;
    const char* fragment;
  } cases[] = {
      {"arrives", "await editUpdateFaceData 30\n", 0, ""},
      {"earlier_counts", "frames 10\nawait editUpdateFaceData 1\n", 0, ""},
      {"taken_once", "await editUpdateFaceData 30\nawait editUpdateFaceData 5\n", 2,
       ":5: editUpdateFaceData did not arrive within 5 frames"},
      {"never", "await noSuchCall 3\n", 2, ":4: noSuchCall did not arrive within 3 frames"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunScript(std::string("await_") + c.name, start + c.tail);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    // An empty fragment is found at position 0, so for the runs that succeed this check passes
    // whatever was printed.
    EXPECT_NE(run.err.find(c.fragment), std::string::npos) << c.name << ": " << run.err;
  }
}

}  // namespace
}  // namespace vesk::host
