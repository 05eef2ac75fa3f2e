#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk {
class Texture;
}

namespace VeskEditEngine::Common {

class PendingWrites;

// The process-wide writer of cache pictures. A save encodes the texture as a JPEG at
// quality 100 on the calling (main) thread and leaves only the disk write to the
// platform worker; the completion and the host's "onHistorySavedSuccess" follow at once,
// before the file is on disk. Readers of a path wait for its pending write first
// (WaitForWrite), and the write goes to a temporary file renamed into place, so nobody
// sees a partial picture under the real name. Main thread only, except the waits.
class TextureSaver {
 public:
  using SaveCompleted = std::function<void(const std::string& path, bool success)>;

  static TextureSaver& Instance();

  // `texture` is a CPU texture or a render target; any other kind, an empty path or a
  // failed encoding completes with false and writes nothing. `forceInTavo` is kept for
  // callers: this engine always writes the file itself.
  void SaveTextureRawDataToFileAsync(vesk::Texture* texture, const std::string& path,
                                     SaveCompleted saveCompleted, bool forceInTavo);
  void SaveTextureRawDataToFile(vesk::Texture* texture, const std::string& path,
                                SaveCompleted saveCompleted) {
    SaveTextureRawDataToFileAsync(texture, path, std::move(saveCompleted), true);
  }

  // A lossless PNG of `texture` (alpha kept), written whole by the worker. Unlike the
  // JPEG saves, `whenWritten(path, success)` runs on the main thread once the file is on
  // disk or its write has failed (a full disk, a folder gone), and so does the host's
  // "onHistorySavedSuccess".
  void SavePngWhenWrittenAsync(vesk::Texture* texture, const std::string& path, SaveCompleted whenWritten);

  // Takes the pending completion of `path` out of the table and calls it; nothing when
  // none is pending.
  void OnSaveCompleted(const std::string& path, bool completed);

  // Blocks until the background write of `path` (or of every path in `folder`) is done.
  void WaitForWrite(const std::string& path) const;
  void WaitForWritesUnder(std::string_view folder) const;
  bool IsWriting(const std::string& path) const;

  TextureSaver(const TextureSaver&) = delete;
  TextureSaver& operator=(const TextureSaver&) = delete;

 private:
  TextureSaver();
  ~TextureSaver();

  // Hands the bytes to the worker (or writes them here when there is no worker).
  void ScheduleWrite(const std::string& path, std::vector<uint8_t> bytes);

  std::unordered_map<std::string, SaveCompleted> completedActionDict;
  // Shared with the queued writes, which may outlive this object at process exit.
  std::shared_ptr<PendingWrites> pending_;
};

}  // namespace VeskEditEngine::Common
