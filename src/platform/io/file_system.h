#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Whole-file IO and folders: the engine's only file-system code. Every call is safe from any
// thread; a failure returns false or nothing and writes one log line naming the path.
namespace vesk::FileSystem {

// Reads refuse files above this size unless the caller allows more.
inline constexpr uint64_t kDefaultMaxReadBytes = uint64_t{256} << 20;

// The whole content of a regular file; nothing when it is missing, not a regular file,
// unreadable, or larger than `maxBytes` (checked before anything is allocated).
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path,
                                             uint64_t maxBytes = kDefaultMaxReadBytes);
std::optional<std::string> ReadTextFile(const std::string& path,
                                        uint64_t maxBytes = kDefaultMaxReadBytes);

// Replaces the file at `path` with `bytes` atomically: the content goes to a temporary file
// in the same folder, which is then renamed over `path`. A crash or a full disk leaves the
// old file (or none), never a torn one, and readers see the old or the new content. With
// `durable` the data (and the folder entry) reach the storage before this returns. The
// folder must exist.
bool WriteFile(const std::string& path, std::span<const uint8_t> bytes, bool durable = false);
bool WriteTextFile(const std::string& path, std::string_view text, bool durable = false);

// True when a file was there and is gone now. A missing file gives false without a log line.
bool DeleteFile(const std::string& path);

bool FileExists(const std::string& path);       // a regular file (after symbolic links)
bool DirectoryExists(const std::string& path);  // a folder (after symbolic links)

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& path);

// Deletes the folder with everything in it (links are removed, not followed); true when
// nothing is left at `path`, including when nothing was there. Refuses "" and "/".
bool DeleteDirectory(const std::string& path);

struct DirectoryEntry {
  std::string name;  // file name only
  bool isDirectory = false;
  uint64_t size = 0;  // bytes, for regular files
};

// The entries of a folder sorted by name, without "." and ".."; nothing when it is missing.
std::optional<std::vector<DirectoryEntry>> ListDirectory(const std::string& path);

}  // namespace vesk::FileSystem
