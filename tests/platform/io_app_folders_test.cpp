/*
 * Checks where the app folders lie and when they come into being on disk. AppFoldersTest sets
 * folders through the static AppFolders::Configure and clears them in TearDown, because that
 * setting outlives a single test. The default locations depend on XDG_DATA_HOME and HOME, so
 * ScopedEnv changes those variables for one block and restores them when the block ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "io_fixtures.h"
#include "platform/io/app_folders.h"
#include "platform/io/file_system.h"

namespace vesk {
namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string because setenv and unsetenv may invalidate the pointer
  // from getenv. A null value unsets the variable. Only the pointer to the name is kept, so the
  // name must outlive the object, as a string literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class AppFoldersTest : public test::TempFolderTest {
 protected:
  void TearDown() override {
    // Goes before the base class deletes the folder tree, so the next test does not start with
    // paths into this one.
    AppFolders::Configure({});
    TempFolderTest::TearDown();
  }
};

TEST_F(AppFoldersTest, ConfiguredFoldersAreCreatedOnDemandWithoutTrailingSlash) {
  AppFolders::Configure({path("data") + "/", path("cache") + "//", ""});
  EXPECT_EQ(AppFolders::Current().persistentDataPath, path("data"));
  EXPECT_FALSE(FileSystem::DirectoryExists(path("data")));  // not before it is asked for
  EXPECT_EQ(AppFolders::PersistentDataPath(), path("data"));
  EXPECT_TRUE(FileSystem::DirectoryExists(path("data")));
  EXPECT_EQ(AppFolders::TemporaryCachePath(), path("cache"));
  EXPECT_TRUE(FileSystem::DirectoryExists(path("cache")));
}

TEST_F(AppFoldersTest, DefaultsFollowTheUserDataFolder) {
  {
    ScopedEnv xdg("XDG_DATA_HOME", path("xdg").c_str());
    EXPECT_EQ(AppFolders::Defaults().persistentDataPath, path("xdg") + "/vesk-edit-engine/persistent");
    EXPECT_EQ(AppFolders::Defaults().temporaryCachePath, path("xdg") + "/vesk-edit-engine/cache");
    EXPECT_EQ(AppFolders::StreamingAssetsPath(), path("xdg") + "/vesk-edit-engine/streaming");
    EXPECT_TRUE(FileSystem::DirectoryExists(path("xdg") + "/vesk-edit-engine/streaming"));
  }
  // Without it (or with a relative one, which the convention says to ignore): ~/.local/share.
  ScopedEnv home("HOME", path("home").c_str());
  // The null entry makes ScopedEnv unset the variable.
  for (const char* xdgValue : {static_cast<const char*>(nullptr), "relative/dir"}) {
    ScopedEnv xdg("XDG_DATA_HOME", xdgValue);
    EXPECT_EQ(AppFolders::Defaults().persistentDataPath,
              path("home") + "/.local/share/vesk-edit-engine/persistent");
  }
}

}  // namespace
}  // namespace vesk
