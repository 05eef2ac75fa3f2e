// The ID-photo job end to end, as the reference host plays it: tests/scripts/
// idphoto_portrait.txt on the sample portrait with the host's own landmarks and person
// mask. Runs the vesk-host binary of this build; skipped when it or the sample is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "platform/io/file_system.h"
#include "platform/io/image_codec.h"
#include "platform/io/image_file.h"
#include "support/gl_test_context.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

using vesk::test::FindFacesAndPerson;
using vesk::test::ReadText;
using vesk::test::RunIn;
using vesk::test::ShellQuoted;

TEST(IDPhotoHostScript, PreparesRendersAndSavesPngAndJpeg) {
  const fs::path host = fs::path(VESK_BINARY_DIR) / "bin" / "vesk-host";
  const fs::path sample = fs::path(VESK_SOURCE_DIR) / "out" / "samples" / "astronaut.png";
  const fs::path script = fs::path(VESK_SOURCE_DIR) / "tests" / "scripts" / "idphoto_portrait.txt";
  if (!fs::exists(host)) GTEST_SKIP() << "vesk-host is not built in " << VESK_BINARY_DIR;
  if (!fs::exists(sample)) GTEST_SKIP() << "no sample portrait: run scripts/fetch_sample.sh";

  // Per process: test binaries of several build folders may run at the same time.
  const fs::path work = fs::temp_directory_path() / ("vesk_idphoto_host_script_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  fs::copy_file(sample, work / "photo.png");
  if (!FindFacesAndPerson(host, work, "photo.png", "faces.json", "mask.png")) {
    fs::remove_all(work);
    GTEST_SKIP() << "the reference host's landmarks or mask are unavailable on this machine";
  }

  // The app's data folders stay inside the work folder.
  const std::string folders = "XDG_DATA_HOME=" + ShellQuoted(work / "data") + " ";
  ASSERT_EQ(RunIn(work, folders + ShellQuoted(host) + " run " + ShellQuoted(script) + " > calls.txt 2> log.txt"), 0)
      << ReadText(work / "log.txt");
  const std::string calls = ReadText(work / "calls.txt");
  for (const char* expected : {"call HostEditCallback.tavoEditComponentPrepared()",
                               "call HostEditCallback.reportInitRendererComplete()",
                               "call HostEditCallback.onEditImagedSavedSuccess(\"result.png\", true)",
                               "call HostEditCallback.onEditImagedSavedSuccess(\"result.jpg\", true)",
                               "call HostEditCallback.onEditCurrentTextureUpdate("}) {
    EXPECT_NE(calls.find(expected), std::string::npos) << expected << "\nin:\n" << calls;
  }
  // In that order: prepared, first render, then the two saves.
  EXPECT_LT(calls.find("tavoEditComponentPrepared"), calls.find("reportInitRendererComplete"));
  EXPECT_LT(calls.find("reportInitRendererComplete"), calls.find("onEditImagedSavedSuccess"));

  const auto png = vesk::ImageFile::Read((work / "result.png").string());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 512);
  EXPECT_EQ(png->height, 512);
  size_t transparent = 0, opaque = 0;
  for (size_t i = 3; i < png->rgba.size(); i += 4) {
    transparent += png->rgba[i] < 16;
    opaque += png->rgba[i] > 240;
  }
  // The person stays, the background is cut away in the alpha channel.
  const size_t pixels = png->rgba.size() / 4;
  EXPECT_GT(opaque, pixels / 5);
  EXPECT_GT(transparent, pixels / 10);

  const auto jpg = vesk::FileSystem::ReadFile((work / "result.jpg").string());
  ASSERT_TRUE(jpg);
  EXPECT_EQ(vesk::DetectImageFormat(*jpg), vesk::ImageFormat::Jpeg);
  // The general final render gave the host the edited picture, not the bare photo.
  const auto rendered = vesk::ImageFile::Read((work / "rendered.png").string());
  const auto photo = vesk::ImageFile::Read((work / "photo.png").string());
  ASSERT_TRUE(rendered && photo);
  ASSERT_EQ(rendered->width, 512);
  size_t changed = 0;
  for (size_t i = 0; i < rendered->rgba.size(); i += 4) {
    changed += std::abs(int(rendered->rgba[i + 2]) - int(photo->rgba[i + 2])) > 24;
  }
  EXPECT_GT(changed, pixels / 10) << "the background was replaced";
  vesk::test::WriteForReview("idphoto_host_script_result", *png);
  if (const auto preview = vesk::ImageFile::Read((work / "preview.png").string())) {
    vesk::test::WriteForReview("idphoto_host_script_preview", *preview);
  }
  fs::remove_all(work);
}

}  // namespace
