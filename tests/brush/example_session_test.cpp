// The committed example session examples/mask_brush_session.txt, played by this build's
// vesk-host on the sample portrait: it paints, undoes, redoes, erases and saves. Skipped
// when vesk-host, the sample or the host's vision is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/io/image_file.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

using vesk::test::FindFacesAndPerson;
using vesk::test::ReadText;
using vesk::test::RunIn;
using vesk::test::ShellQuoted;

TEST(MaskBrushExampleSession, PaintsUndoesErasesAndSaves) {
  const fs::path host = fs::path(VESK_BINARY_DIR) / "bin" / "vesk-host";
  const fs::path sample = fs::path(VESK_SOURCE_DIR) / "out" / "samples" / "astronaut.png";
  const fs::path script = fs::path(VESK_SOURCE_DIR) / "examples" / "mask_brush_session.txt";
  if (!fs::exists(host)) GTEST_SKIP() << "vesk-host is not built in " << VESK_BINARY_DIR;
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample portrait: run scripts/fetch_sample.sh";

  // The example's paths are relative to a source folder: a stand-in with out/ of its own.
  const fs::path work = fs::temp_directory_path() / ("vesk_mask_brush_example_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work / "out" / "samples");
  fs::copy_file(sample, work / "out" / "samples" / "astronaut.png");
  if (!FindFacesAndPerson(host, work, "out/samples/astronaut.png", "out/astronaut_faces.json",
                          "out/astronaut_mask.png")) {
    fs::remove_all(work);
    GTEST_SKIP() << "the reference host's landmarks or mask are unavailable on this machine";
  }
  const std::string folders = "XDG_DATA_HOME=" + ShellQuoted(work / "data") + " ";
  ASSERT_EQ(RunIn(work, folders + ShellQuoted(host) + " run " + ShellQuoted(script) + " > calls.txt 2> log.txt"), 0)
      << ReadText(work / "log.txt");

  // Step states as the host hears them: after the stroke, after undo, after redo.
  const std::string calls = ReadText(work / "calls.txt");
  const std::string painted = "reportTavoStepManagerState(true, false)";
  const std::string undone = "reportTavoStepManagerState(false, true)";
  const size_t first = calls.find(painted);
  ASSERT_NE(first, std::string::npos) << calls;
  const size_t back = calls.find(undone, first);
  ASSERT_NE(back, std::string::npos) << calls;
  EXPECT_NE(calls.find(painted, back), std::string::npos) << calls;
  EXPECT_NE(calls.find("onEditImagedSavedSuccess(\"out/mask_brush_session.png\", true)"), std::string::npos) << calls;

  // The sky in the top right: the stroke made it person, the eraser took its middle away.
  const auto saved = vesk::ImageFile::Read((work / "out" / "mask_brush_session.png").string());
  ASSERT_TRUE(saved);
  auto alpha = [&](int x, int yFromTop) { return int(saved->pixel(x, saved->height - 1 - yFromTop)[3]); };
  EXPECT_EQ(alpha(440, 62), 255) << "painted";
  EXPECT_EQ(alpha(415, 62), 0) << "erased";
  EXPECT_EQ(alpha(440, 130), 0) << "beside the stroke";
  // Undo shows the view without the stroke, redo with it.
  const auto withStroke = vesk::ImageFile::Read((work / "out" / "mask_brush_painted.png").string());
  const auto without = vesk::ImageFile::Read((work / "out" / "mask_brush_undone.png").string());
  ASSERT_TRUE(withStroke && without);
  EXPECT_NE(withStroke->rgba, without->rgba);
  fs::remove_all(work);
}

}  // namespace
