#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Reading ZIP archives that come from outside (downloaded packages): every name, count and
// size is checked against limits before anything is allocated or inflated.
namespace vesk {

struct ZipLimits {
  uint64_t maxArchiveBytes = uint64_t{64} << 20;  // the archive file itself
  int maxEntries = 64;
  uint64_t maxEntryBytes = uint64_t{16} << 20;  // one entry, unpacked
  uint64_t maxTotalBytes = uint64_t{64} << 20;  // all entries, unpacked
  // Unpacked size over packed size, for entries large enough to matter: deflate reaches
  // about 1000 on runs of one byte, real images and text stay far below 100.
  double maxRatio = 100;
  uint64_t ratioFloorBytes = uint64_t{256} << 10;
};

struct ZipEntry {
  std::string name;
  std::vector<uint8_t> bytes;
};

// Relative, forward slashes, no "..", "." or empty segments, no drive letters, control
// characters or backslashes.
bool IsSafeZipEntryName(std::string_view name);

// All file entries of the archive in their stored order (folder entries are skipped).
// Nothing, with the reason in `error`, when the archive is not a ZIP, is encrypted, names
// an unsafe or duplicate entry, breaks a limit, or an entry does not inflate to its stated
// size and checksum.
std::optional<std::vector<ZipEntry>> ReadZipEntries(std::span<const uint8_t> archive, const ZipLimits& limits,
                                                    std::string& error);

// Writes an archive of `entries` in the given order, every entry with the same fixed time
// stamp, so equal input gives equal bytes. PNG entries are stored (they are compressed
// already), everything else deflated. Empty on failure (one log line).
std::vector<uint8_t> WriteZipArchive(std::span<const ZipEntry> entries);

}  // namespace vesk
