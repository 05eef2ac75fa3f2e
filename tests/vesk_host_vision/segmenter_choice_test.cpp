/*
 * Checks how a segmenter is picked, from the option's text to the mask command's exit status.
 * Parsing and a direct GrabCut call run in this process, while HostMask runs the built program
 * through a shell and hands back its exit status and output as one HostRun. The command runs share
 * one output path, so their order counts: the refused run is checked for leaving no file before
 * the fallback run writes one.
 */
#include "vision/person_segmentation.h"

#include <cstdio>
#include <filesystem>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "sample_photo.h"
#include "vision/person_network.h"

namespace vesk::host::vision {
namespace {

TEST(SegmenterChoice, NamesTheThreeChoices) {
  // Matching is exact: another case, an empty text or one trailing space is refused rather than
  // read as auto.
  const struct {
    const char* text;
    bool ok;
    SegmenterChoice choice;
  } cases[] = {{"auto", true, SegmenterChoice::kAuto},
               {"network", true, SegmenterChoice::kNetwork},
               {"grabcut", true, SegmenterChoice::kGrabCut},
               {"GrabCut", false, SegmenterChoice::kAuto},
               {"", false, SegmenterChoice::kAuto},
               {"network ", false, SegmenterChoice::kAuto}};
  for (const auto& c : cases) {
    SegmenterChoice choice = SegmenterChoice::kAuto;
    EXPECT_EQ(ParseSegmenterChoice(c.text, choice), c.ok) << c.text;
    // The kAuto in the refused rows is only a filler; what a refusal leaves in choice is not
    // checked.
    if (c.ok) {
      EXPECT_EQ(choice, c.choice) << c.text;
    }
  }
}

TEST(SegmenterChoice, GrabCutRunsWhenAskedFor) {
  VESK_REQUIRE_PORTRAIT();
  PersonSegmentation person;
  std::string error;
  ASSERT_TRUE(SegmentPerson(test::SamplePortrait(), test::SamplePortraitFaces(), SegmenterChoice::kGrabCut, person,
                            error))
      << error;
  EXPECT_EQ(person.segmenter, "grabcut");
  EXPECT_TRUE(person.fallback.empty());
  EXPECT_EQ(person.mask.size(), test::SamplePortrait().size());
}

struct HostRun {
  // Stays -1 when the pipe did not open or the command did not exit normally, so it matches no
  // expected status.
  int status = -1;
  std::string out;
};

// vesk-host mask in its own process, so the network is looked for afresh.
HostRun HostMask(const std::string& environment, const std::string& arguments) {
  const std::string host = std::string(VESK_BINARY_DIR) + "/bin/vesk-host";
  // The assignment stands before the program, so the shell sets it for this one run only; 2>&1
  // brings error messages into out, where the checks search for them.
  const std::string command = environment + " \"" + host + "\" mask \"" + test::SamplePortraitPath() + "\" " +
                              arguments + " 2>&1";
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  // pclose returns a wait status, not the exit code: on Linux exit 5 arrives as 1280, so it is
  // unpacked first.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The job says which segmenter ran; without the network file, auto falls back to GrabCut
// and says why, while insisting on the network fails cleanly and writes nothing.
TEST(SegmenterChoice, TheMaskCommandSaysWhichRanAndFallsBack) {
  VESK_REQUIRE_PORTRAIT();
  if (!std::filesystem::exists(std::string(VESK_BINARY_DIR) + "/bin/vesk-host")) GTEST_SKIP() << "no vesk-host built";
  const std::string out = test::TestOutputDir() + "/choice_mask.png";
  const std::string missing = "VESK_PERSON_MODEL=" + test::TestOutputDir() + "/no_such_network.tflite";

  // A mask left by an earlier run would fail the check that nothing was written.
  std::filesystem::remove(out);
  HostRun run = HostMask(missing, "-o \"" + out + "\" --segmenter network");
  EXPECT_EQ(run.status, 5) << run.out;
  EXPECT_NE(run.out.find("the person network cannot run: no person network at"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(out));

  run = HostMask(missing, "-o \"" + out + "\"");
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("by grabcut -> " + out + " (the network is unavailable: no person network at"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(cv::imread(out, cv::IMREAD_UNCHANGED).size(), test::SamplePortrait().size());

  // An unknown name ends with status 1, apart from the 5 of a known segmenter that cannot run.
  run = HostMask("", "--segmenter fast -o \"" + out + "\"");
  EXPECT_EQ(run.status, 1) << run.out;

  std::string why;
  if (PersonNetworkAvailable(why)) {
    run = HostMask("", "-o \"" + out + "\" --segmenter network");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("by network -> "), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace vesk::host::vision
