/*
 * Keeps temporary folders and half-written files from outliving their use. Both classes put the
 * process id into the temporary name, register the path for removal on interrupt and delete it in
 * the destructor. Before making something new, they also sweep out entries of the same naming
 * pattern whose process has ended.
 */
#include "runner/idphoto_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "runner/idphoto_script.h"
#include "runner/interrupt_cleanup.h"

namespace vesk::host {

namespace fs = std::filesystem;

namespace {

// Whether `text` is a process id whose process has ended.
bool IsGoneProcess(std::string_view text) {
  // Checked first because stol throws on text without digits or a number out of range.
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const long pid = std::stol(std::string(text));
  // Signal 0 sends nothing and only tests for the process. Only ESRCH counts as gone: EPERM means
  // it lives under another user, and its files must stay.
  return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes what an earlier, killed run left in `folder`: the entries named `prefix` + the
// run's process id + `separator` (+ anything, when `separator` is not empty).
void RemoveLeftovers(const fs::path& folder, const std::string& prefix, const std::string& separator) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    // For "vesk-idphoto-4321-Ab3xYz" the rest is "4321-Ab3xYz" and the id ends at the dash.
    // Without a separator the whole rest must be the id, as in "me.jpg.part4321".
    const size_t cut = separator.empty() ? rest.size() : rest.find(separator);
    if (cut == std::string_view::npos || !IsGoneProcess(rest.substr(0, cut))) continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

}  // namespace

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  ForgetOnInterrupt(path_);
}

bool WorkFolder::Create(std::string& error) {
  std::error_code ec;
  std::string base = fs::temp_directory_path(ec).string();
  // Falls back when there is no usable temporary directory or its path does not fit the session
  // texts.
  if (ec || !FitsSessionTexts(base)) base = "/tmp";
  RemoveLeftovers(base, "vesk-idphoto-", "-");
  // The process id in the name tells a later run whether the folder's owner is gone.
  std::string pattern = base + "/vesk-idphoto-" + std::to_string(::getpid()) + "-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    error = "cannot make a work folder in " + base;
    return false;
  }
  path_ = name.data();
  RemoveOnInterrupt(path_);
  return true;
}

// `path_` is declared before `temporary_` and so is initialised first, which lets the second name
// build on it. Staying in the destination's folder keeps the later rename within one file system.
StagedFile::StagedFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".part" + std::to_string(::getpid())) {}

StagedFile::~StagedFile() {
  if (!written_) return;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
  ForgetOnInterrupt(temporary_);
}

bool StagedFile::Write(std::span<const unsigned char> bytes, std::string& error) {
  const fs::path destination(path_);
  const fs::path folder = destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
  RemoveLeftovers(folder, destination.filename().string() + ".part", "");
  // Set before the file is opened, so the destructor also removes what a failed write leaves.
  written_ = true;
  RemoveOnInterrupt(temporary_);
  std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close because buffered bytes may fail only when they are flushed, for example on
  // a full disk.
  if (!out) {
    error = "cannot write " + path_;
    return false;
  }
  return true;
}

bool StagedFile::Commit(std::string& error) {
  std::error_code ec;
  // Call only after a successful Write. The rename replaces an existing destination in one step;
  // if it fails, `written_` stays true and the destructor removes the temporary file.
  fs::rename(temporary_, path_, ec);
  if (ec) {
    error = "cannot write " + path_ + ": " + ec.message();
    return false;
  }
  written_ = false;
  ForgetOnInterrupt(temporary_);
  return true;
}

bool CanCreateFile(const std::string& path, std::string& error) {
  const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "cannot write " + path + ": there is no folder " + folder.string();
    return false;
  }
  if (fs::is_directory(path, ec)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  // The folder's permission is what counts, since staging adds a new file there and renames it.
  // Nothing is created by this test, so a later write can still fail.
  if (::access(folder.c_str(), W_OK) != 0) {
    error = "cannot write " + path + ": the folder " + folder.string() + " takes no new files";
    return false;
  }
  return true;
}

}  // namespace vesk::host
