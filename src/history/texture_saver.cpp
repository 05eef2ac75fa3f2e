#include "history/texture_saver.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "history/pending_writes.h"
#include "history/texture_files.h"
#include "host_bridge/call_edit_native_api.h"
#include "platform/host/host_call_error.h"
#include "platform/io/file_system.h"
#include "platform/log/log.h"
#include "platform/log/vesk_logger.h"
#include "platform/runtime/runtime.h"

namespace VeskEditEngine::Common {
namespace {

constexpr int kCacheJpegQuality = 100;

// One picture on its way to the disk; marks its path as pending while it lives. Whoever
// drops the last reference (the worker after the write, or a worker that refused it)
// wipes the bytes and clears the mark.
class PictureWrite {
 public:
  PictureWrite(std::shared_ptr<PendingWrites> pending, std::string path, std::vector<uint8_t> bytes)
      : pending_(std::move(pending)), path_(std::move(path)), bytes_(std::move(bytes)) {
    pending_->Begin(path_);
  }
  ~PictureWrite() {
    std::fill(bytes_.begin(), bytes_.end(), uint8_t{0});
    pending_->End(path_);
  }
  PictureWrite(const PictureWrite&) = delete;
  PictureWrite& operator=(const PictureWrite&) = delete;

  // May run off the main thread: the platform log is thread-safe, the engine logger's
  // switches are not.
  bool Run() const {
    if (vesk::FileSystem::WriteFile(path_, bytes_)) return true;
    vesk::log::error("Cache picture " + path_ + " could not be written; it is not on disk");
    return false;
  }

 private:
  std::shared_ptr<PendingWrites> pending_;
  std::string path_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

TextureSaver& TextureSaver::Instance() {
  // Built once, under the compiler's own guard, and kept for the life of the process.
  static TextureSaver* instance = new TextureSaver();
  return *instance;
}

TextureSaver::TextureSaver() : pending_(std::make_shared<PendingWrites>()) {}

TextureSaver::~TextureSaver() = default;

void TextureSaver::SaveTextureRawDataToFileAsync(vesk::Texture* texture, const std::string& path,
                                                 SaveCompleted saveCompleted, bool /*forceInTavo*/) {
  // A newer save of the same path replaces the older one's completion without calling it.
  completedActionDict.insert_or_assign(path, std::move(saveCompleted));

  std::vector<uint8_t> bytes;
  if (texture != nullptr && !path.empty()) bytes = TextureFiles::EncodeJpeg(*texture, kCacheJpegQuality);
  if (bytes.empty()) {
    OnSaveCompleted(path, false);
    return;
  }
  ScheduleWrite(path, std::move(bytes));

  OnSaveCompleted(path, true);
  try {
    CallEditNativeAPI::OnHistorySavedSuccess(path, true);
  } catch (const vesk::HostCallError& e) {
    // The picture is saved and its owner told; a host that cannot hear about it changes
    // nothing for the engine.
    VeskLogger::LogError("onHistorySavedSuccess could not reach the host: " + std::string(e.what()));
  }
}

void TextureSaver::SavePngWhenWrittenAsync(vesk::Texture* texture, const std::string& path,
                                           SaveCompleted whenWritten) {
  std::vector<uint8_t> bytes;
  if (texture != nullptr && !path.empty()) bytes = TextureFiles::EncodePng(*texture);
  auto report = [path, whenWritten = std::move(whenWritten)](bool written) {
    if (whenWritten) whenWritten(path, written);
    try {
      CallEditNativeAPI::OnHistorySavedSuccess(path, written);
    } catch (const vesk::HostCallError& e) {
      VeskLogger::LogError("onHistorySavedSuccess could not reach the host: " + std::string(e.what()));
    }
  };
  if (bytes.empty()) {
    report(false);
    return;
  }
  auto write = std::make_shared<PictureWrite>(pending_, path, std::move(bytes));
  vesk::Runtime* runtime = vesk::Runtime::Current();
  if (runtime != nullptr) {
    // A failed write raises in the job, so the completion hears false.
    const auto job = [write] {
      if (!write->Run()) throw std::runtime_error("picture not written");
    };
    if (runtime->worker().Submit(path, job, report) != 0) return;
  }
  // No worker to take it: written here, in order after any earlier write of the path.
  const bool written = write->Run();
  write.reset();
  report(written);
}

void TextureSaver::ScheduleWrite(const std::string& path, std::vector<uint8_t> bytes) {
  vesk::Runtime* runtime = vesk::Runtime::Current();
  if (runtime == nullptr) {
    // No engine running, so no worker: write here, after any earlier write of the path.
    pending_->WaitFor(path);
    PictureWrite(pending_, path, std::move(bytes)).Run();
    return;
  }
  auto write = std::make_shared<PictureWrite>(pending_, path, std::move(bytes));
  // The worker runs the writes in submission order, so a newer picture of the same path
  // always lands last.
  if (runtime->worker().Submit(path, [write] { write->Run(); }) == 0) write->Run();
}

void TextureSaver::OnSaveCompleted(const std::string& path, bool completed) {
  auto it = completedActionDict.find(path);
  if (it == completedActionDict.end()) return;
  SaveCompleted callback = std::move(it->second);
  completedActionDict.erase(it);
  if (callback) callback(path, completed);
}

void TextureSaver::WaitForWrite(const std::string& path) const { pending_->WaitFor(path); }

void TextureSaver::WaitForWritesUnder(std::string_view folder) const { pending_->WaitForFolder(folder); }

bool TextureSaver::IsWriting(const std::string& path) const { return pending_->IsPending(path); }

}  // namespace VeskEditEngine::Common
