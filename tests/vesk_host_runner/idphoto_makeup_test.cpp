/*
 * Checks how the --makeup argument becomes the makeup text and strength in IdPhotoOptions, and how
 * RenderingParams writes them out. Each test sends words through the local Parse helper into
 * ParseIdPhotoCommandLine and then reads the options or the error text. Bundled styles, a style
 * file on disk and refused arguments are covered in turn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "runner/idphoto_makeup.h"
#include "runner/idphoto_options.h"
#include "runner/idphoto_script.h"

namespace vesk::host {
namespace {

// The words come by value, so the insertion leaves the caller's list alone. The argv pointers
// borrow from them and are taken only after the insertion, which may move the strings.
bool Parse(std::vector<std::string> words, IdPhotoOptions& options, std::string& error) {
  words.insert(words.begin(), "idphoto");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  return ParseIdPhotoCommandLine(static_cast<int>(argv.size()), argv.data(), options, error);
}

TEST(IdPhotoMakeup, BundledStylesByNameWithAStrength) {
  EXPECT_EQ(BundledMakeupStyles(), (std::vector<std::string>{"evening", "natural", "office"}));
  IdPhotoOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"me.jpg", "-o", "id.png", "--makeup", "natural:0.6"}, options, error)) << error;
  EXPECT_FLOAT_EQ(options.makeupStrength, 0.6f);
  // Eight separators make nine fields.
  EXPECT_EQ(std::count(options.makeup.begin(), options.makeup.end(), '|'), 8);
  EXPECT_NE(RenderingParams(options).find("#0.6|natural_brow.zip,1|"), std::string::npos) << RenderingParams(options);
  // The list needs no photo.
  ASSERT_TRUE(Parse({"--makeup", "list"}, options, error)) << error;
  EXPECT_TRUE(options.listMakeup);
  // Without --makeup the face keeps no makeup.
  ASSERT_TRUE(Parse({"me.jpg", "-o", "id.png"}, options, error)) << error;
  // The same options held natural:0.6 from the first parse, so this passes only if a new parse
  // clears earlier makeup.
  EXPECT_NE(RenderingParams(options).find("0.2###"), std::string::npos) << RenderingParams(options);
}

TEST(IdPhotoMakeup, StyleFilesNamePackagesBesideThem) {
  const auto dir = std::filesystem::temp_directory_path() / ("vesk_host_makeup_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "mine.zip") << "x";
  std::ofstream(dir / "mine.txt") << "mine.zip,6|office_brow.zip,1\n";
  IdPhotoOptions options;
  std::string error;
  ASSERT_TRUE(Parse({"me.jpg", "-o", "id.png", "--makeup", (dir / "mine.txt").string()}, options, error)) << error;
  // mine.zip lies beside the style file and becomes an absolute path; office_brow.zip does not, so
  // it keeps its bare name.
  EXPECT_EQ(options.makeup, std::filesystem::absolute(dir / "mine.zip").string() + ",6|office_brow.zip,1");
  EXPECT_FLOAT_EQ(options.makeupStrength, 1);
  std::filesystem::remove_all(dir);
}

TEST(IdPhotoMakeup, RefusesWhatCannotBeAStyle) {
  for (const char* argument : {"natural:2", "natural:-0.1", "no-such-style", "/no/such/file.txt:0.5"}) {
    IdPhotoOptions options;
    std::string error;
    EXPECT_FALSE(Parse({"me.jpg", "-o", "id.png", "--makeup", argument}, options, error)) << argument;
    EXPECT_NE(error.find("--makeup"), std::string::npos) << argument << ": " << error;
  }
}

}  // namespace
}  // namespace vesk::host
