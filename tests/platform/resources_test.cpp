/*
 * Checks how Resources finds assets: embedded in the program, or in an override directory that
 * takes precedence while it is set. The tests put files into a scratch folder, point the override
 * there and compare what Read, ReadText, Exists and List report. The override is shared by the
 * whole process, so the fixture clears it after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/log_capture.h"
#include "platform/resources/resources.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Gives an empty string when the file cannot be opened, so callers must check for that. Binary
// mode keeps line endings as they are.
std::string readDisk(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read right after.
void writeDisk(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder per test, and the override directory reset whatever the test does.
class ResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(VESK_BINARY_DIR) / "test-tmp" /
            testing::UnitTest::GetInstance()->current_test_info()->name();
    // A run that was cut short may have left files behind, and these would show up in the
    // listings.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    // Cleared before the folder goes, so Resources does not point at a deleted directory.
    Resources::SetOverrideDirectory({});
    fs::remove_all(root_);
  }
  fs::path root_;
};

const char* const kReadme = "data/README.txt";

TEST_F(ResourcesTest, EmbeddedAssetMatchesTheFileItWasBuiltFrom) {
  const std::string onDisk = readDisk(fs::path(VESK_SOURCE_DIR) / "assets" / kReadme);
  // Without this, a source file that could not be read would turn up below as a misleading
  // mismatch against empty text.
  ASSERT_FALSE(onDisk.empty());

  EXPECT_TRUE(Resources::Exists(kReadme));
  EXPECT_EQ(Resources::ReadText(kReadme), onDisk);
  const auto bytes = Resources::Read(kReadme);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), onDisk);

  const auto listed = Resources::List("data/");
  EXPECT_NE(std::find(listed.begin(), listed.end(), kReadme), listed.end());
  for (const std::string& path : listed) EXPECT_TRUE(path.starts_with("data/")) << path;
  EXPECT_TRUE(Resources::List("no-such-folder/").empty());
}

TEST_F(ResourcesTest, MissingResourceLogsOnReadButNotOnExists) {
  test::LogCapture log;
  EXPECT_FALSE(Resources::Exists("data/no_such_file.txt"));
  EXPECT_TRUE(log.texts().empty());

  EXPECT_FALSE(Resources::Read("data/no_such_file.txt"));
  EXPECT_FALSE(Resources::ReadText("data/no_such_file.txt"));
  // One line from Read and one from ReadText.
  EXPECT_EQ(log.count("not found 'data/no_such_file.txt'"), 2u);
}

TEST_F(ResourcesTest, OverrideDirectoryWinsAndAddsFiles) {
  writeDisk(root_ / kReadme, "edited without rebuilding");
  writeDisk(root_ / "shaders/Dev/new.glsl", "void main() {}");
  // A hidden file: the exact lists below show that List leaves it out.
  writeDisk(root_ / "shaders/Dev/.new.glsl.swp", "editor droppings");
  Resources::SetOverrideDirectory(root_);

  EXPECT_EQ(Resources::ReadText(kReadme), "edited without rebuilding");
  EXPECT_EQ(Resources::ReadText("shaders/Dev/new.glsl"), "void main() {}");
  EXPECT_TRUE(Resources::Exists("shaders/Dev/new.glsl"));
  EXPECT_EQ(Resources::List("shaders/Dev/"), std::vector<std::string>{"shaders/Dev/new.glsl"});
  // The argument is a plain string prefix, not a folder, so half a folder name matches too.
  EXPECT_EQ(Resources::List("shaders/De"), std::vector<std::string>{"shaders/Dev/new.glsl"});
  // The embedded README and its override are one entry.
  const auto data = Resources::List("data/");
  EXPECT_EQ(std::count(data.begin(), data.end(), kReadme), 1);

  // An empty path switches the override off at once: the embedded text is back and the added file
  // is gone.
  Resources::SetOverrideDirectory({});
  EXPECT_NE(Resources::ReadText(kReadme), "edited without rebuilding");
  EXPECT_FALSE(Resources::Exists("shaders/Dev/new.glsl"));
}

TEST_F(ResourcesTest, PathsThatCouldLeaveTheOverrideDirectoryAreRefused) {
  // This sits one level above the override directory, so "../secret.txt" and
  // "data/../../secret.txt" would reach a real file if they were followed.
  writeDisk(root_ / "secret.txt", "outside");
  writeDisk(root_ / "override" / kReadme, "inside");
  Resources::SetOverrideDirectory(root_ / "override");
  const std::string absolute = (root_ / "secret.txt").string();

  // Some of these, such as "data//README.txt", would name an existing file inside the directory.
  // They are refused all the same, because the rule is about the spelling and not about where the
  // path ends up.
  const std::vector<std::string> refused = {
      "../secret.txt",     absolute,           "data/../../secret.txt", "./data/README.txt",
      "data//README.txt", "data/README.txt/", "data\\README.txt",      ""};
  for (const std::string& path : refused) {
    SCOPED_TRACE(path);
    test::LogCapture log;
    EXPECT_FALSE(Resources::Read(path));
    EXPECT_FALSE(Resources::ReadText(path));
    EXPECT_FALSE(Resources::Exists(path));
    // Exists logs here as well, although it stays silent for a resource that is merely missing.
    EXPECT_EQ(log.count("refused path"), 3u);
  }
  EXPECT_EQ(Resources::ReadText(kReadme), "inside");
}

}  // namespace
}  // namespace vesk
