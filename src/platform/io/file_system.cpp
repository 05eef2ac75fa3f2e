/*
 * Reads, writes, deletes and lists files and folders through POSIX calls and std::filesystem,
 * reporting failures as one log line plus a false or empty result. Both read functions share
 * readWhole, which caps the size before and during the read. WriteFile first clears leftovers of
 * dead processes from the folder, then fills a uniquely named temporary file beside the target and
 * renames it into place. temporaryNameFor and temporaryWriterOf build and parse the same name
 * format, so they must change together. Threads share two things here: the name counter and the
 * mutex-guarded set of folders already cleaned.
 */
#include "platform/io/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include "platform/io/path.h"
#include "platform/log/log.h"

namespace vesk::FileSystem {
namespace {

namespace fs = std::filesystem;

void logFailure(std::string_view action, const std::string& path, std::string_view reason) {
  std::string line = "FileSystem: cannot ";
  line += action;
  line += " '";
  line += path;
  line += "': ";
  line += reason;
  log::error(line);
}

// Takes the error by value: callers pass errno as the argument, so it is read before building the
// message can overwrite it.
void logErrno(std::string_view action, const std::string& path, int error) {
  logFailure(action, path, std::strerror(error));
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
 public:
  // Takes ownership of the descriptor. A failed open's -1 may be passed straight in; valid() then
  // gives false and the destructor closes nothing.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting the error a deferred write may surface only here.
  int close() {
    const int result = ::close(fd_);
    // Forgotten even when close failed: the number may by then belong to a file another thread
    // opened, which the destructor must not close.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

template <typename Buffer>
std::optional<Buffer> readWhole(const std::string& path, uint64_t maxBytes) {
  // O_NONBLOCK keeps a FIFO under this name from hanging the open; it is refused below.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    logErrno("read", path, errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    logErrno("read", path, errno);
    return std::nullopt;
  }
  // Opening a folder read-only succeeds, so folders are turned away here along with FIFOs and
  // devices.
  if (!S_ISREG(info.st_mode)) {
    logFailure("read", path, "not a regular file");
    return std::nullopt;
  }
  const uint64_t expected = static_cast<uint64_t>(info.st_size);
  if (expected > maxBytes) {
    logFailure("read", path,
               std::to_string(expected) + " bytes exceed the limit of " + std::to_string(maxBytes));
    return std::nullopt;
  }
  Buffer buffer;
  buffer.resize(static_cast<size_t>(expected));
  size_t filled = 0;
  // The size is a hint: a file that grows while it is read (or reports no size) is read
  // to its end in small pieces, up to the cap.
  for (;;) {
    // The buffer is full, so the next read either confirms the end or finds more. A 10-byte file
    // takes one read of 10 bytes and one here that returns 0. An insert grows the buffer by just
    // what was read, so filled equals its size again and later reads also come through here.
    if (filled == buffer.size()) {
      char piece[4096];
      const ssize_t extra = ::read(fd.get(), piece, sizeof piece);
      if (extra == 0) break;
      if (extra < 0 && errno == EINTR) continue;
      if (extra < 0) {
        logErrno("read", path, errno);
        return std::nullopt;
      }
      if (filled + static_cast<uint64_t>(extra) > maxBytes) {
        logFailure("read", path, "file grew beyond the limit of " + std::to_string(maxBytes));
        return std::nullopt;
      }
      buffer.insert(buffer.end(), piece, piece + extra);
      filled += static_cast<size_t>(extra);
      continue;
    }
    const ssize_t got = ::read(fd.get(), buffer.data() + filled, buffer.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      logErrno("read", path, errno);
      return std::nullopt;
    }
    filled += static_cast<size_t>(got);
  }
  // A file that shrank after fstat ends early: with 10 bytes expected and 6 read, the 4 unused
  // zero bytes are cut off.
  buffer.resize(filled);
  return buffer;
}

// A write may take fewer bytes than offered, so the loop goes on from where it stopped, and a
// signal only repeats the call. On false, errno still holds the cause for the caller. Zero bytes
// succeed at once, which is how empty files are written.
bool writeAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// A name beside the target that no other writer, in this process or another, picks.
std::string temporaryNameFor(const std::string& path) {
  // The counter separates threads and the process id separates processes: process 812 writing
  // "a.png" first uses ".a.png.tmp-812-0", then ".a.png.tmp-812-1".
  static std::atomic<uint64_t> counter{0};
  const std::string_view folder = Path::Parent(path);
  std::string name = ".";
  name += Path::FileName(path);
  name += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  return folder.empty() ? name : Path::Join(folder, name);
}

// The writer's process id when `name` is one of temporaryNameFor's names (".NAME.tmp-PID-N").
std::optional<pid_t> temporaryWriterOf(std::string_view name) {
  // Searched from the end, because the target's own name may contain ".tmp-" too. In ".x.tmp-12-3"
  // the tag is at 2, the rest is "12-3", and the writer is 12. A tag at 0 would mean no target
  // name in front of it.
  const size_t tag = name.rfind(".tmp-");
  if (name.size() < 2 || name[0] != '.' || tag == std::string_view::npos || tag == 0) return std::nullopt;
  const std::string_view rest = name.substr(tag + 5);
  const size_t dash = rest.find('-');
  const auto digits = [](std::string_view t) {
    // At most 11 digits, so std::stoll below cannot throw.
    return !t.empty() && t.size() < 12 && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) {
    return std::nullopt;
  }
  return static_cast<pid_t>(std::stoll(std::string(rest.substr(0, dash))));
}

// A write killed half-way leaves its temporary file behind. The first write into a folder
// in this process removes those of writers that are gone (never another live process's,
// which may still be writing).
void removeStaleTemporariesOnce(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> cleaned;
  const std::string_view parent = Path::Parent(path);
  const std::string folder = parent.empty() ? std::string(".") : std::string(parent);
  {
    std::lock_guard lock(mutex);
    // The folder is marked before the scan and the lock is released after that, so other writers
    // neither repeat the scan nor wait for it.
    if (!cleaned.insert(folder).second) return;
  }
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    const std::optional<pid_t> writer = temporaryWriterOf(name);
    // Signal 0 sends nothing and only asks whether the process exists. Only ESRCH proves it gone;
    // EPERM means it lives under another user. Names with our own id are kept, since another
    // thread may be writing that file right now.
    if (!writer || *writer == ::getpid() || ::kill(*writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored) && ::unlink(it->path().c_str()) == 0) {
      log::info("FileSystem: removed the stale temporary file '" + it->path().string() + "'");
    }
  }
}

void syncFolderOf(const std::string& path) {
  const std::string_view parent = Path::Parent(path);
  const std::string folder = parent.empty() ? std::string(".") : std::string(parent);
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, uint64_t maxBytes) {
  return readWhole<std::vector<uint8_t>>(path, maxBytes);
}

std::optional<std::string> ReadTextFile(const std::string& path, uint64_t maxBytes) {
  return readWhole<std::string>(path, maxBytes);
}

bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, bool durable) {
  if (path.empty() || path.back() == '/') {
    logFailure("write", path, "not a file path");
    return false;
  }
  removeStaleTemporariesOnce(path);
  std::string temporary;
  int fdValue = -1;
  // O_EXCL refuses a name that exists, for instance one left by an earlier process that had our
  // id, which the cleanup keeps. Each attempt takes the next counter value; errors other than
  // EEXIST, such as a missing folder, would only repeat and end the loop.
  for (int attempt = 0; attempt < 8 && fdValue < 0; ++attempt) {
    temporary = temporaryNameFor(path);
    fdValue = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fdValue < 0 && errno != EEXIST) break;
  }
  FileDescriptor fd(fdValue);
  if (!fd.valid()) {
    logErrno("write", path, errno);
    return false;
  }
  // The sync has to come before the rename; otherwise a power loss could leave the new name
  // pointing at data that never reached the storage.
  const bool written = writeAll(fd.get(), bytes.data(), bytes.size()) &&
                       (!durable || ::fsync(fd.get()) == 0);
  const int error = errno;
  if (!written || fd.close() != 0) {
    // The saved error belongs to a failed write or sync; when those succeeded, it was close that
    // failed and errno is fresh.
    logErrno("write", path, written ? errno : error);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    logErrno("write", path, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename changes the folder, not the file, so the file's own sync does not cover it.
  if (durable) syncFolderOf(path);
  return true;
}

bool WriteTextFile(const std::string& path, std::string_view text, bool durable) {
  return WriteFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, durable);
}

bool DeleteFile(const std::string& path) {
  struct stat info {};
  // lstat looks at a link itself, so a link to a folder, or one whose target is gone, can be
  // deleted like a file.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) logErrno("delete", path, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    logFailure("delete", path, "it is a folder");
    return false;
  }
  if (::unlink(path.c_str()) != 0) {
    logErrno("delete", path, errno);
    return false;
  }
  return true;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateDirectories(const std::string& path) {
  if (path.empty()) {
    logFailure("create folder", path, "empty path");
    return false;
  }
  std::error_code error;
  fs::create_directories(path, error);
  // The outcome counts, not the error: another thread or process may have created the folder in
  // the meantime, and that is success too.
  if (DirectoryExists(path)) return true;
  logFailure("create folder", path, error ? error.message() : "a file is in the way");
  return false;
}

bool DeleteDirectory(const std::string& path) {
  // Without its trailing slashes, so that a link at `path` is seen as the link: "link/"
  // would resolve to whatever it points to.
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Normalizing also catches spellings that lead back to the root, such as "/tmp/..".
  if (folder.empty() || fs::path(folder).lexically_normal() == fs::path("/")) {
    logFailure("delete folder", path, "refused");
    return false;
  }
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (!fs::exists(status)) return true;
  if (fs::is_symlink(status)) {
    // Never empty what a link points to: only the link goes.
    logFailure("delete folder", path, "it is a symbolic link; removing the link only");
    if (::unlink(folder.c_str()) != 0) {
      logErrno("delete", folder, errno);
      return false;
    }
    return true;
  }
  if (!fs::is_directory(status)) {
    logFailure("delete folder", path, "not a folder");
    return false;
  }
  // When this fails, part of the content may already be gone.
  fs::remove_all(folder, error);
  if (error) {
    logFailure("delete folder", path, error.message());
    return false;
  }
  return true;
}

std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path) {
  std::error_code error;
  fs::directory_iterator it(path, error);
  if (error) {
    logFailure("list", path, error.message());
    return std::nullopt;
  }
  std::vector<DirectoryEntry> entries;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    DirectoryEntry entry;
    entry.name = it->path().filename().string();
    // An entry can vanish between being listed and being examined. It then stays in the list as a
    // non-folder of size 0 instead of failing the whole call.
    std::error_code ignored;
    entry.isDirectory = it->is_directory(ignored);
    if (it->is_regular_file(ignored)) {
      const uintmax_t size = it->file_size(ignored);
      entry.size = ignored ? 0 : static_cast<uint64_t>(size);
    }
    entries.push_back(std::move(entry));
  }
  // A failed increment turns the iterator into the end iterator, so the loop stops as if it were
  // done. This check tells the two apart and drops the partial list.
  if (error) {
    logFailure("list", path, error.message());
    return std::nullopt;
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace vesk::FileSystem
