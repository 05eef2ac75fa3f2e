/*
 * Reads and writes whole ZIP archives in memory through libzip. Reading works in two passes: the
 * first checks the directory entry by entry and plans the files to unpack, the second inflates
 * them and compares the result with the stated sizes. One bad entry fails the whole read, so
 * callers do not get a partial list. Writing adds the entries to a growable memory source, closes
 * the archive to produce its bytes and then reads that source back.
 */
#include "platform/io/zip_archive.h"

#include <zip.h>

#include <memory>
#include <unordered_set>

#include "platform/log/log.h"

namespace vesk {
namespace {

struct ArchiveCloser {
  // zip_discard frees the archive without writing changes, which suits handles that are opened for
  // reading.
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using File = std::unique_ptr<zip_file_t, FileCloser>;

// 2001-01-01 00:00 UTC: any fixed stamp inside the DOS date range.
constexpr time_t kFixedTime = 978307200;

// The 0 passed as the free flag leaves `bytes` with the caller, so that memory must outlive the
// returned archive. The archive takes over the source only when opening succeeds; after a failed
// open it is still ours to free. The message is taken from `ze` before zip_error_fini releases it.
Archive OpenFromBuffer(std::span<const uint8_t> bytes, int flags, std::string& error) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
  if (source == nullptr) {
    error = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return nullptr;
  }
  zip_t* z = zip_open_from_source(source, flags, &ze);
  if (z == nullptr) {
    zip_source_free(source);
    error = std::string("not a readable ZIP archive (") + zip_error_strerror(&ze) + ")";
  }
  zip_error_fini(&ze);
  return Archive(z);
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

bool IsSafeZipEntryName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // a drive letter
  for (char c : name) {
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  size_t start = 0;
  // The `<=` gives a name ending in "/" one more round with an empty segment. "a/" yields "a" and
  // then "" with end at 2, the name's size, and passes; "a//b" yields "" with end at 2 of 4 and is
  // refused.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view segment = name.substr(start, end - start);
    // A trailing "/" (a folder entry) leaves one empty last segment, which is fine.
    if (segment.empty() && end != name.size()) return false;
    if (segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::vector<ZipEntry>> ReadZipEntries(std::span<const uint8_t> archive, const ZipLimits& limits,
                                                    std::string& error) {
  if (archive.size() > limits.maxArchiveBytes) {
    error = "archive of " + std::to_string(archive.size()) + " bytes is above the limit";
    return std::nullopt;
  }
  // ZIP_CHECKCONS makes libzip run extra consistency checks on the archive's structure and fail
  // the open when they do not hold.
  Archive z = OpenFromBuffer(archive, ZIP_RDONLY | ZIP_CHECKCONS, error);
  if (!z) return std::nullopt;

  const zip_int64_t count = zip_get_num_entries(z.get(), 0);
  // Folder entries count towards maxEntries too, although they are skipped later. A negative count
  // is refused by the same test.
  if (count < 0 || count > limits.maxEntries) {
    error = std::to_string(count) + " entries, more than the " + std::to_string(limits.maxEntries) + " allowed";
    return std::nullopt;
  }

  // Every name and stated size is checked before the first byte is inflated.
  struct Planned {
    zip_uint64_t index;
    std::string name;
    uint64_t size;
  };
  std::vector<Planned> planned;
  std::unordered_set<std::string> names;
  uint64_t total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    // The `valid` bits tell which fields libzip filled in; the checks below rely on the name and
    // both sizes, so an entry lacking one of them is refused.
    if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE)) {
      error = "entry " + std::to_string(i) + " cannot be read";
      return std::nullopt;
    }
    const std::string name = st.name;
    if (!IsSafeZipEntryName(name)) {
      error = "unsafe entry name \"" + name + "\"";
      return std::nullopt;
    }
    if (!names.insert(name).second) {
      error = "duplicate entry \"" + name + "\"";
      return std::nullopt;
    }
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
      error = "entry \"" + name + "\" is encrypted";
      return std::nullopt;
    }
    // Folder entries have passed the name, duplicate and encryption checks by now, but add nothing
    // to the total or the plan.
    if (EndsWith(name, "/")) continue;
    if (st.size > limits.maxEntryBytes) {
      error = "entry \"" + name + "\" unpacks to " + std::to_string(st.size) + " bytes, above the limit";
      return std::nullopt;
    }
    // The entry's size is checked before it is added and the sum after each addition, so with the
    // default limits `total` reaches at most 80 MiB before the refusal.
    total += st.size;
    if (total > limits.maxTotalBytes) {
      error = "entries unpack to more than " + std::to_string(limits.maxTotalBytes) + " bytes";
      return std::nullopt;
    }
    // With the defaults, 300 KiB packed into 2 KiB is 150 to 1 and refused, while a 200 KiB entry
    // lies below the 256 KiB floor and skips this test.
    if (st.size > limits.ratioFloorBytes &&
        double(st.size) > limits.maxRatio * double(std::max<zip_uint64_t>(st.comp_size, 1))) {
      error = "entry \"" + name + "\" is compressed more than " + std::to_string(int(limits.maxRatio)) + " to 1";
      return std::nullopt;
    }
    planned.push_back({zip_uint64_t(i), name, st.size});
  }

  std::vector<ZipEntry> entries;
  entries.reserve(planned.size());
  for (const Planned& p : planned) {
    File f(zip_fopen_index(z.get(), p.index, 0));
    if (!f) {
      error = "entry \"" + p.name + "\" cannot be opened (" + zip_strerror(z.get()) + ")";
      return std::nullopt;
    }
    // The buffer is allocated at the stated size, which the first pass has already held to
    // maxEntryBytes.
    ZipEntry entry{p.name, std::vector<uint8_t>(p.size)};
    // One byte more than stated shows an entry that inflates beyond its header.
    uint8_t extra = 0;
    const zip_int64_t got = p.size ? zip_fread(f.get(), entry.bytes.data(), p.size) : 0;
    // Reading on to the end is also what makes libzip compare the checksum: a clean end gives 0, a
    // mismatch gives -1 and surplus data gives 1. For an empty entry this is the only read.
    const zip_int64_t more = zip_fread(f.get(), &extra, 1);
    if (got < 0 || zip_uint64_t(got) != p.size || more != 0) {
      error = "entry \"" + p.name + "\" does not inflate to its stated size and checksum";
      return std::nullopt;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<uint8_t> WriteZipArchive(std::span<const ZipEntry> entries) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* z = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
  zip_error_fini(&ze);
  if (z == nullptr) {
    if (buffer) zip_source_free(buffer);
    log::error("WriteZipArchive: cannot start an archive");
    return {};
  }
  // Closing or discarding the archive drops its own reference to the source. This extra one keeps
  // the written bytes reachable and is given up by zip_source_free on both paths below.
  zip_source_keep(buffer);  // read back after closing
  bool ok = true;
  for (const ZipEntry& e : entries) {
    // The source refers to the entry's bytes without copying them, and they are read only in
    // zip_close, so `entries` must stay unchanged until then.
    zip_source_t* data = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index = data ? zip_file_add(z, e.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      // zip_file_add takes ownership of the source only on success.
      if (data) zip_source_free(data);
      ok = false;
      break;
    }
    const bool stored = EndsWith(e.name, ".png");
    ok = zip_set_file_compression(z, zip_uint64_t(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) == 0 &&
         zip_file_set_mtime(z, zip_uint64_t(index), kFixedTime, 0) == 0;
    if (!ok) break;
  }
  // A failed zip_close leaves the archive open, so both kinds of failure need the discard. After a
  // successful close `z` is gone and must not be used again.
  if (!ok || zip_close(z) != 0) {
    zip_discard(z);
    zip_source_free(buffer);
    log::error("WriteZipArchive: the archive could not be written");
    return {};
  }
  std::vector<uint8_t> out;
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    out.resize(st.size);
    const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
    // A short or failed read clears the result, so it ends in the same log line and empty return
    // as a source that could not be opened.
    if (got < 0 || zip_uint64_t(got) != st.size) out.clear();
    zip_source_close(buffer);
  }
  zip_source_free(buffer);
  if (out.empty()) log::error("WriteZipArchive: the archive could not be read back");
  return out;
}

}  // namespace vesk
