/*
 * Exercises the work folder and the staged output file inside a temporary folder that TMPDIR
 * points to. One test plants leftovers named after an ended process, a live one and none, then
 * checks which are gone after a normal create, write and commit. The other forks a child that
 * holds both a work folder and a staged file, ends it with SIGTERM and expects nothing to remain.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "runner/idphoto_files.h"
#include "runner/interrupt_cleanup.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A process id whose process has ended.
std::string GonePid() {
  const pid_t child = ::fork();
  // _exit skips the exit handlers and stream flushing the child inherited from the test process.
  // Reaping the child below frees its id, so the id no longer names a process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return std::to_string(child);
}

class IdPhotoFiles : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(base_);
    fs::create_directories(base_);
    if (const char* tmpdir = std::getenv("TMPDIR")) savedTmpdir_ = tmpdir;
    setenv("TMPDIR", base_.c_str(), 1);
  }
  void TearDown() override {
    savedTmpdir_.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    fs::remove_all(base_);
  }
  // Evaluated when the fixture is built, before SetUp changes TMPDIR, so it lies in the original
  // temporary folder.
  const fs::path base_ = fs::temp_directory_path() / ("vesk_idphoto_files_" + std::to_string(::getpid()));
  std::string savedTmpdir_;
};

TEST_F(IdPhotoFiles, LeftoversOfKilledRunsGoWhenTheNextRunUsesTheFolder) {
  const std::string gone = GonePid();
  // Process 1 exists as long as the system runs, so its leftovers count as a live run's.
  for (const std::string& folder : {"vesk-idphoto-" + gone + "-a1b2c3", std::string("vesk-idphoto-1-live"),
                                    std::string("vesk-idphoto-old")}) {
    fs::create_directories(base_ / folder);
    std::ofstream(base_ / folder / "photo.png") << "the user's photo";
  }
  for (const std::string& file : {"id.png.part" + gone, std::string("id.png.part1"), "other.png.part" + gone}) {
    std::ofstream(base_ / file) << "half a picture";
  }

  WorkFolder work;
  std::string error;
  ASSERT_TRUE(work.Create(error)) << error;
  StagedFile output((base_ / "id.png").string());
  // An empty span is a valid write: the commit still leaves an id.png.
  ASSERT_TRUE(output.Write(std::span<const unsigned char>(), error)) << error;
  ASSERT_TRUE(output.Commit(error)) << error;

  // A live process's leftovers and names of other shapes stay; so do another output's.
  EXPECT_EQ(Names(base_), (std::set<std::string>{fs::path(work.path()).filename().string(), "vesk-idphoto-1-live",
                                                 "vesk-idphoto-old", "id.png", "id.png.part1",
                                                 "other.png.part" + gone}));
}

TEST_F(IdPhotoFiles, AnInterruptRemovesTheWorkFolderAndTheStagedFile) {
  // The child writes one byte once both files exist, so the parent's blocking read keeps the
  // signal from arriving too early.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    InstallInterruptCleanup();
    WorkFolder work;
    std::string error;
    StagedFile output((base_ / "id.png").string());
    const unsigned char bytes[] = {1, 2, 3};
    if (!work.Create(error) || !output.Write(bytes, error)) ::_exit(1);
    std::ofstream(work.File("photo.png")) << "the user's photo";
    (void)!::write(ready[1], "x", 1);
    for (;;) ::pause();
  }
  ASSERT_GT(child, 0);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(Names(base_).size(), 2u) << "the work folder and the staged file";
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The child has to end with a normal exit; death by the signal's default action would fail here.
  // SIGTERM is 15, so the code is 143.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(Names(base_).empty());
}

}  // namespace
}  // namespace vesk::host
