/*
 * Tests the FileSystem calls against real files in a folder that TempFolderTest makes for each
 * test and removes afterwards. Writes are expected to be all or nothing: a reader sees the old
 * content or the new, and no temporary file is left in the folder. Refused calls return false or
 * no value and explain themselves in the log, which LogCapture collects. The deletion tests put
 * symbolic links in the tree and check that their targets survive.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "io_fixtures.h"
#include "platform/io/file_system.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using FileSystemTest = test::TempFolderTest;

// Keeps the order ListDirectory returns, which the tests compare with sorted lists. A folder that
// cannot be listed gives an empty result here, the same as an empty folder.
std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : FileSystem::ListDirectory(folder).value_or(std::vector<FileSystem::DirectoryEntry>{})) {
    out.push_back(entry.name);
  }
  return out;
}

std::vector<uint8_t> filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

TEST_F(FileSystemTest, WriteReplacesContentAndLeavesNoTemporaryFiles) {
  const std::string file = path("step.png");
  EXPECT_TRUE(FileSystem::WriteFile(file, filled(1000, 1)));
  EXPECT_TRUE(FileSystem::WriteFile(file, filled(10, 2)));  // shorter: nothing of the old stays
  EXPECT_EQ(FileSystem::ReadFile(file), filled(10, 2));
  EXPECT_TRUE(FileSystem::WriteTextFile(path("note.txt"), "héllo", /*durable=*/true));
  EXPECT_EQ(FileSystem::ReadTextFile(path("note.txt")), "héllo");
  EXPECT_TRUE(FileSystem::WriteFile(path("empty"), {}));
  // An empty file reads as an empty vector, which is a value and differs from the missing one a
  // failed read returns.
  EXPECT_EQ(FileSystem::ReadFile(path("empty")), std::vector<uint8_t>{});
  // The listing includes names with a leading dot, so a forgotten temporary file would show up
  // here.
  EXPECT_EQ(names(root_.string()), (std::vector<std::string>{"empty", "note.txt", "step.png"}));
}

TEST_F(FileSystemTest, FailedWritesKeepTheOldFileAndCleanUp) {
  test::LogCapture log;
  // The folder is missing: nothing is created anywhere.
  EXPECT_FALSE(FileSystem::WriteFile(path("missing/step.png"), filled(4, 1)));
  EXPECT_FALSE(fs::exists(root_ / "missing"));
  // A folder sits under the name: the rename fails and the temporary file goes away.
  fs::create_directory(root_ / "taken");
  EXPECT_FALSE(FileSystem::WriteFile(path("taken"), filled(4, 1)));
  EXPECT_TRUE(fs::is_directory(root_ / "taken"));
  // A path ending in a slash names no file to write, so it is refused as well. That makes three
  // failures in this test, one log line each.
  EXPECT_FALSE(FileSystem::WriteFile(path("folder/"), filled(4, 1)));
  EXPECT_EQ(names(root_.string()), std::vector<std::string>{"taken"});
  EXPECT_EQ(log.count("FileSystem: cannot write"), 3u);
}

// The reader runs for as long as the writers do, so reads fall at arbitrary moments of a
// replacement.
TEST_F(FileSystemTest, ReadersNeverSeeATornFile) {
  // Two writers replace the file with large, uniform contents while a reader checks that
  // every read is one whole content or the other.
  const std::string file = path("shared.bin");
  const std::vector<uint8_t> a = filled(1 << 20, 'a'), b = filled(1 << 20, 'b');
  // The file has to exist before the reader starts, because a failed read is counted as torn.
  ASSERT_TRUE(FileSystem::WriteFile(file, a));
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      const auto content = FileSystem::ReadFile(file);
      // A missing file counts too: replacing must not leave a moment in which the name leads
      // nowhere.
      if (!content || (*content != a && *content != b)) ++torn;
    }
  });
  std::thread writerB([&] {
    for (int i = 0; i < 40; ++i) FileSystem::WriteFile(file, b);
  });
  for (int i = 0; i < 40; ++i) FileSystem::WriteFile(file, a);
  writerB.join();
  // Set only after both writers have finished, so the reader covers all the writes. It must come
  // before reader.join(), which would otherwise wait forever.
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(names(root_.string()), std::vector<std::string>{"shared.bin"});
}

// The limit is inclusive: 1000 bytes pass with a limit of 1000 and are refused with 999. Binary
// and text reads refuse alike, which gives two log lines for each case.
TEST_F(FileSystemTest, ReadRefusesWhatItShouldNotLoad) {
  ASSERT_TRUE(FileSystem::WriteFile(path("thousand"), filled(1000, 7)));
  EXPECT_EQ(FileSystem::ReadFile(path("thousand"), 1000)->size(), 1000u);

  struct Case {
    std::string path;
    uint64_t cap;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {path("thousand"), 999, "1000 bytes exceed the limit of 999"},
      {path("nothing here"), FileSystem::kDefaultMaxReadBytes, "No such file"},
      {root_.string(), FileSystem::kDefaultMaxReadBytes, "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    test::LogCapture log;
    EXPECT_FALSE(FileSystem::ReadFile(c.path, c.cap));
    EXPECT_FALSE(FileSystem::ReadTextFile(c.path, c.cap));
    ASSERT_EQ(log.texts().size(), 2u);
    EXPECT_NE(log.texts()[0].find(c.reason), std::string::npos) << log.texts()[0];
    EXPECT_NE(log.texts()[0].find(c.path), std::string::npos) << log.texts()[0];
  }
}

TEST_F(FileSystemTest, ReadsFilesThatReportNoSize) {
  // Kernel files claim a size of 0; the read goes on to their real end.
  const auto status = FileSystem::ReadTextFile("/proc/self/status");
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Name:"), std::string::npos);
  test::LogCapture log;
  // The reported size of 0 passes any limit, so the limit has to be applied to the bytes as they
  // arrive.
  EXPECT_FALSE(FileSystem::ReadTextFile("/proc/self/status", 16));
  EXPECT_TRUE(log.contains("grew beyond the limit of 16"));
}

// False covers two situations that only the log tells apart: nothing to delete is silent, while a
// folder under the name is reported and left alone.
TEST_F(FileSystemTest, DeleteFileReportsWhetherAFileWasRemoved) {
  ASSERT_TRUE(FileSystem::WriteFile(path("a"), filled(3, 1)));
  fs::create_directory(root_ / "folder");
  test::LogCapture log;
  EXPECT_TRUE(FileSystem::FileExists(path("a")));
  EXPECT_TRUE(FileSystem::DeleteFile(path("a")));
  EXPECT_FALSE(FileSystem::FileExists(path("a")));
  EXPECT_FALSE(FileSystem::DeleteFile(path("a")));  // already gone: false, quietly
  EXPECT_TRUE(log.texts().empty());
  EXPECT_FALSE(FileSystem::DeleteFile(path("folder")));
  EXPECT_TRUE(fs::is_directory(root_ / "folder"));
  EXPECT_EQ(log.count("it is a folder"), 1u);
}

TEST_F(FileSystemTest, FoldersAreCreatedListedAndDeletedWithTheirContent) {
  const std::string tree = path("history/editMain_history");
  EXPECT_TRUE(FileSystem::CreateDirectories(tree));
  EXPECT_TRUE(FileSystem::CreateDirectories(tree + "/"));  // already there
  EXPECT_TRUE(FileSystem::DirectoryExists(tree));
  EXPECT_FALSE(FileSystem::FileExists(tree));
  ASSERT_TRUE(FileSystem::WriteFile(tree + "/StepFile_2.png", filled(5, 1)));
  ASSERT_TRUE(FileSystem::WriteFile(tree + "/StepFile_1.png", filled(3, 1)));
  ASSERT_TRUE(FileSystem::CreateDirectories(tree + "/nested/deeper"));

  const auto listing = FileSystem::ListDirectory(tree);
  ASSERT_TRUE(listing);
  ASSERT_EQ(listing->size(), 3u);
  // Names are ordered by byte value, so capital S comes before small n and "nested" is last
  // although it is a folder.
  EXPECT_EQ((*listing)[0].name, "StepFile_1.png");
  EXPECT_EQ((*listing)[0].size, 3u);
  EXPECT_FALSE((*listing)[0].isDirectory);
  EXPECT_EQ((*listing)[1].name, "StepFile_2.png");
  EXPECT_EQ((*listing)[2].name, "nested");
  EXPECT_TRUE((*listing)[2].isDirectory);

  // A link inside the tree is removed, not followed.
  ASSERT_TRUE(FileSystem::WriteFile(path("keep.txt"), filled(1, 1)));
  fs::create_symlink(root_ / "keep.txt", fs::path(tree) / "link");
  // This link leads back to the test's root folder. A deletion that followed it would remove
  // keep.txt and everything else there.
  fs::create_directory_symlink(root_, fs::path(tree) / "nested/up");
  EXPECT_TRUE(FileSystem::DeleteDirectory(path("history")));
  EXPECT_FALSE(fs::exists(root_ / "history"));
  EXPECT_TRUE(FileSystem::FileExists(path("keep.txt")));
  // Deleting a folder that does not exist counts as success, unlike DeleteFile, which returns
  // false for a missing file.
  EXPECT_TRUE(FileSystem::DeleteDirectory(path("history")));  // nothing there: done already
}

// Temporary names have the form dot, final name, ".tmp-", process id, dash, number. Only a file
// that fits this form and whose process no longer runs may be removed; the others here each miss
// one condition.
TEST_F(FileSystemTest, FirstWriteIntoAFolderRemovesTemporariesOfWritersThatAreGone) {
  // A process that has ended: its id is free (until reused, which the check tolerates).
  const pid_t child = ::fork();
  // The child leaves through _exit, which skips exit handlers and does not write out the stdio
  // buffers it inherited from the test process.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child), self = std::to_string(::getpid());
  std::vector<std::string> kept = {
      ".final.png.tmp-" + self + "-1",  // this process may be writing it
      ".final.png.tmp-1-2",             // a live process's
      "final.png.tmp-" + gone + "-3",   // not our naming: no leading dot
      ".final.png.tmp-" + gone + "-x",  // nor this
  };
  const std::string stale = ".final.png.tmp-" + gone + "-4";
  for (const std::string& name : kept) std::ofstream(root_ / name) << "x";
  // All the leftovers must be there before the write below, since it is the first write into the
  // folder that does the cleaning.
  std::ofstream(root_ / stale) << "x";

  test::LogCapture log;
  ASSERT_TRUE(FileSystem::WriteFile(path("final.png"), filled(2, 2)));
  kept.push_back("final.png");
  // Sorted to match the order of ListDirectory.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(root_.string()), kept);
  EXPECT_EQ(log.count("removed the stale temporary file"), 1u);
}

// Each spelling of the path must remove the link and log it once. The trailing slash matters
// because the system resolves "link/" to the folder behind the link.
TEST_F(FileSystemTest, DeletingALinkedFolderRemovesOnlyTheLink) {
  // An app folder replaced by a link to elsewhere: what the link points to stays whole,
  // whether the path is written with a trailing slash or not.
  ASSERT_TRUE(FileSystem::CreateDirectories(path("elsewhere")));
  ASSERT_TRUE(FileSystem::WriteFile(path("elsewhere/precious.txt"), filled(3, 7)));
  for (const std::string& folder : {path("history"), path("history") + "/", path("history") + "//"}) {
    SCOPED_TRACE(folder);
    // Made anew in each round, since the deletion before it removed the link.
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "history");
    test::LogCapture log;
    EXPECT_TRUE(FileSystem::DeleteDirectory(folder));
    // symlink_status looks at the link itself; a plain exists would look at what it points to.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "history")));
    EXPECT_EQ(FileSystem::ReadFile(path("elsewhere/precious.txt")), filled(3, 7));
    EXPECT_EQ(log.count("symbolic link"), 1u);
  }
}

// The lambdas turn different calls into one yes-or-no question, so a single loop can check that
// each fails with one log line. "//" consists of slashes alone and means the root folder, which
// must not be deleted.
TEST_F(FileSystemTest, FolderCallsRefuseBadTargets) {
  ASSERT_TRUE(FileSystem::WriteFile(path("file"), filled(1, 1)));
  struct Case {
    const char* name;
    std::function<bool()> call;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"create over a file", [&] { return FileSystem::CreateDirectories(path("file")); }, "cannot create folder"},
      {"create below a file", [&] { return FileSystem::CreateDirectories(path("file/sub")); }, "cannot create folder"},
      {"create empty", [] { return FileSystem::CreateDirectories(""); }, "empty path"},
      {"delete a file as folder", [&] { return FileSystem::DeleteDirectory(path("file")); }, "not a folder"},
      {"delete empty", [] { return FileSystem::DeleteDirectory(""); }, "refused"},
      {"delete root", [] { return FileSystem::DeleteDirectory("//"); }, "refused"},
      {"list missing", [&] { return FileSystem::ListDirectory(path("none")).has_value(); }, "cannot list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::LogCapture log;
    EXPECT_FALSE(c.call());
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(c.reason), std::string::npos) << log.texts()[0];
  }
  // The failed calls aimed at this path must not have removed or replaced the file.
  EXPECT_TRUE(FileSystem::FileExists(path("file")));
}

}  // namespace
}  // namespace vesk
