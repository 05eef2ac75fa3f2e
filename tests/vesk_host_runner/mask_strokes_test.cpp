// Brush strokes from session scripts and from a strokes file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "runner/mask_strokes.h"
#include "runner/script.h"

namespace vesk::host {
namespace {

TEST(MaskStrokesScript, StrokeLinesTakePairsOfNumbers) {
  const ParsedScript good = ParseScript("stroke 0.5 0.5\nstroke 0.1 0.2 0.3 0.4 0.5 0.6\n");
  ASSERT_FALSE(good.error) << good.error->message;
  ASSERT_EQ(good.commands.size(), 2u);
  EXPECT_EQ(good.commands[0].kind, ScriptCommand::Kind::Stroke);
  EXPECT_EQ(good.commands[1].numbers, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5, 0.6}));
  // No numbers, an odd count, words and nan are all refused, each with the usage line as the
  // message.
  for (const char* bad : {"stroke", "stroke 0.5", "stroke 0.1 0.2 0.3", "stroke a b", "stroke 0.1 nan"}) {
    const ParsedScript parsed = ParseScript(bad);
    ASSERT_TRUE(parsed.error) << bad;
    EXPECT_NE(parsed.error->message.find("usage: stroke"), std::string::npos) << bad;
  }
}

// Gives each test a strokes file of its own process in the temporary directory and removes it
// afterwards. Read goes through a real file because ReadMaskStrokes takes a path.
class MaskStrokesFile : public testing::Test {
 protected:
  void SetUp() override {
    path = (std::filesystem::temp_directory_path() / ("vesk_strokes_" + std::to_string(::getpid()) + ".json")).string();
  }
  void TearDown() override { std::filesystem::remove(path); }
  std::optional<std::vector<MaskStroke>> Read(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and
    // closed before it is read back.
    std::ofstream(path) << text;
    // Cleared so that a message left by an earlier case cannot satisfy the next check.
    error.clear();
    return ReadMaskStrokes(path, {400, 200}, error);
  }
  std::string path, error;
};

TEST_F(MaskStrokesFile, TurnsPhotoPixelsIntoScreenTouchesAndScreenSizes) {
  // The second stroke traces the same way: 28 / 400 is 0.07, or 0.05 after dividing by 1.4, and
  // point (100, 50) lands at x 100 / 400 = 0.25 and y 0.75 - 50 / 200 * 0.5 = 0.625. Mode "add"
  // becomes 1 and "erase" 2, and the reset comes once, after the last stroke.
  const auto strokes = Read(R"({"strokes":[{"mode":"add","size":56,"points":[[0,0],[400,200]]},
                                         {"mode":"erase","size":28,"points":[[100,50]]}]})");
  ASSERT_TRUE(strokes) << error;
  // A 400 x 200 photo on a 1000 x 1000 screen: the canvas is 1000 x 500, centred, so the
  // photo's top-left corner is at (0, 0.75) and its bottom-right at (1, 0.25). A 56 px
  // brush is 0.14 of the photo's width: 0.1 before the brush's own 1.4.
  EXPECT_EQ(MaskStrokeScript(*strokes, {400, 200}, {1000, 1000}),
            "send SetCurrentBrushMode 1,1\n"
            "send SetBrushSize 1,0.1\n"
            "stroke 0 0.75 1 0.25\n"
            "send SetCurrentBrushMode 2,1\n"
            "send SetBrushSize 2,0.05\n"
            "stroke 0.25 0.625\n"
            "send ResetBrushMaskToNormalState 1\n");
}

TEST_F(MaskStrokesFile, MalformedFilesAreRefusedWithTheReason) {
  // Each fragment is the part of the message that names the problem. Strokes are counted from 1,
  // and the limits come from the 400 x 200 photo passed by Read: a size may reach 400, and x = 401
  // is already outside.
  const struct {
    const char* text;
    const char* fragment;
  } cases[] = {
      {"not json", "mask strokes"},
      {R"({"lines":[]})", "strokes"},
      {R"({"strokes":{}})", "not a list"},
      {R"({"strokes":[{"mode":"paint","size":5,"points":[[1,1]]}]})", "stroke 1: mode"},
      {R"({"strokes":[{"mode":"add","size":0,"points":[[1,1]]}]})", "size must be 1 to 400"},
      {R"({"strokes":[{"mode":"add","size":1e9,"points":[[1,1]]}]})", "size must be 1 to 400"},
      {R"({"strokes":[{"mode":"add","size":5,"points":[]}]})", "at least one point"},
      {R"({"strokes":[{"mode":"add","size":5,"points":[[1,2,3]]}]})", "a point is [x, y]"},
      {R"({"strokes":[{"mode":"add","size":5,"points":[[1,1]]},{"mode":"add","size":5,"points":[[401,1]]}]})",
       "stroke 2: point (401, 1) is outside the 400 x 200 photo"},
      {R"({"strokes":[{"mode":"add","size":5,"points":[[1,-1]]}]})", "outside"},
      {R"({"strokes":[{"mode":"add","size":"big","points":[[1,1]]}]})", "mask strokes"},
  };
  for (const auto& c : cases) {
    // Not fatal, so one failing case does not hide the others.
    EXPECT_FALSE(Read(c.text)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.text << " gave: " << error;
  }
  // With the file gone, the failure is about reading rather than content and has its own message.
  std::filesystem::remove(path);
  EXPECT_FALSE(ReadMaskStrokes(path, {400, 200}, error));
  EXPECT_NE(error.find("cannot read mask strokes"), std::string::npos);
  // No strokes at all is a valid file that paints nothing.
  const auto none = Read(R"({"strokes":[]})");
  // This tests that the optional holds a value; the list inside it is empty, and its script has no
  // reset line either.
  ASSERT_TRUE(none);
  EXPECT_EQ(MaskStrokeScript(*none, {400, 200}, {1000, 1000}), "");
}

}  // namespace
}  // namespace vesk::host
