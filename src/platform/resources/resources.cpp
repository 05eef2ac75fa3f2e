/*
 * Finds resources by relative path, first as files in an optional override directory, then in the
 * sorted table embedded in the library. Read and ReadText share one template that vets the path
 * before either source is consulted, while List merges the names of both sources. The override
 * directory is one process-wide value without a lock, so lookups must not run beside a call that
 * changes it.
 */
#include "platform/resources/resources.h"

#include <algorithm>
#include <system_error>
#include <type_traits>

#include "platform/io/file_system.h"
#include "platform/io/path.h"
#include "platform/log/log.h"
#include "platform/resources/embedded_resources.h"

namespace vesk::Resources {
namespace {

namespace fs = std::filesystem;

// Held as a function-local static, so it is built on first use. An empty path means that no
// override is set.
fs::path& overrideDirectory() {
  static fs::path directory;
  return directory;
}

bool acceptable(std::string_view path) {
  if (Path::IsSafeRelative(path)) return true;
  log::error("Resources: refused path '" + std::string(path) + "'");
  return false;
}

// The binary search relies on the table's byte-wise order. It stops at the first entry not less
// than the key, so a miss lands on a neighbour or the end: with "a/b" and "a/d" in the table,
// "a/c" stops at "a/d", and the equality test turns that into null.
const detail::EmbeddedFile* findEmbedded(std::string_view path) {
  const auto files = detail::EmbeddedFiles();
  const auto it = std::lower_bound(
      files.begin(), files.end(), path,
      [](const detail::EmbeddedFile& file, std::string_view key) { return file.path < key; });
  return it != files.end() && it->path == path ? &*it : nullptr;
}

// The override file for `path`, when an override directory is set and holds one.
std::optional<std::string> overrideFile(std::string_view path) {
  const fs::path& directory = overrideDirectory();
  if (directory.empty()) return std::nullopt;
  std::string file = Path::Join(directory.string(), path);
  if (!FileSystem::FileExists(file)) return std::nullopt;
  return file;
}

template <typename Buffer>
std::optional<Buffer> readAs(std::string_view path) {
  // Must come first, because overrideFile joins the path to the directory without checking it.
  if (!acceptable(path)) return std::nullopt;
  if (const auto file = overrideFile(path)) {
    if constexpr (std::is_same_v<Buffer, std::string>) {
      // The result of this read is final: once an override file exists, the embedded copy is not
      // tried, even if the read fails.
      return FileSystem::ReadTextFile(*file);
    } else {
      return FileSystem::ReadFile(*file);
    }
  }
  if (const detail::EmbeddedFile* embedded = findEmbedded(path)) {
    // The pointer pair copies exactly `size` bytes, so the terminating zero stays out of the
    // buffer.
    return Buffer(embedded->data, embedded->data + embedded->size);
  }
  log::error("Resources: not found '" + std::string(path) + "'");
  return std::nullopt;
}

// Tests every part, so a file inside a dot folder counts as hidden too.
bool hidden(const fs::path& relative) {
  for (const fs::path& part : relative) {
    const std::string name = part.string();
    if (!name.empty() && name.front() == '.') return true;
  }
  return false;
}

// Files of the override directory whose resource path starts with `prefix`.
void listOverride(std::string_view prefix, std::vector<std::string>& out) {
  const fs::path& directory = overrideDirectory();
  if (directory.empty()) return;
  // Walk only the deepest folder the prefix names completely.
  const size_t slash = prefix.rfind('/');
  // "shaders/Com" gives "shaders", while "tex" gives "" and walks the whole directory; the
  // starts_with test below does the exact match.
  const std::string_view folder = slash == std::string_view::npos ? "" : prefix.substr(0, slash);
  // A folder such as ".." would start the walk outside the override directory.
  if (!folder.empty() && !Path::IsSafeRelative(folder)) return;
  const fs::path start = folder.empty() ? directory : directory / fs::path(std::string(folder));
  std::error_code error;
  if (!fs::is_directory(start, error)) return;
  // An error ends the walk but keeps the names gathered so far.
  for (fs::recursive_directory_iterator it(start, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    // Relative to the override directory rather than to `start`, so names compare with full
    // resource paths.
    const fs::path relative = it->path().lexically_relative(directory);
    if (hidden(relative)) continue;
    std::string name = relative.generic_string();
    if (name.starts_with(prefix)) out.push_back(std::move(name));
  }
}

}  // namespace

std::optional<std::vector<uint8_t>> Read(std::string_view path) {
  return readAs<std::vector<uint8_t>>(path);
}

std::optional<std::string> ReadText(std::string_view path) { return readAs<std::string>(path); }

bool Exists(std::string_view path) {
  if (!acceptable(path)) return false;
  return overrideFile(path).has_value() || findEmbedded(path) != nullptr;
}

std::vector<std::string> List(std::string_view prefix) {
  std::vector<std::string> out;
  for (const detail::EmbeddedFile& file : detail::EmbeddedFiles()) {
    if (file.path.starts_with(prefix)) out.emplace_back(file.path);
  }
  listOverride(prefix, out);
  // Sorting has to precede unique, which drops only adjacent duplicates; a file present in both
  // sources is then listed once.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

const std::filesystem::path& OverrideDirectory() { return overrideDirectory(); }

void SetOverrideDirectory(std::filesystem::path directory) {
  // Only a warning: lookups test the disk on each call, so a directory created later takes effect
  // by itself.
  if (directory != overrideDirectory() && !directory.empty() && !FileSystem::DirectoryExists(directory.string())) {
    log::warning("Resources: override directory '" + directory.string() + "' does not exist yet");
  }
  overrideDirectory() = std::move(directory);
}

}  // namespace vesk::Resources
