#include "platform/io/streamed_decode.h"

#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

#include "platform/io/codec_detail.h"
#include "platform/io/wipe_beside.h"
#include "platform/runtime/populate_beside.h"

namespace vesk {

// Holds the pixels and says, under a lock, how many rows from the top are done.
class StreamedDecode::Target final : public codec::RowTarget {
 public:
  ~Target() override {
    backed_.reset();  // no helper may touch the pixels once they are handed back
    WipeAndFreeBeside(std::move(pixels_), bytes_);
  }

  uint8_t* Pixels(int width, int height) override {
    if (pixels_) return pixels_.get();  // asked again by a second decoder: the same size
    bytes_ = size_t(width) * size_t(height) * 4;
    // Not zero-filled: a decode that succeeds writes every byte.
    pixels_.reset(new (std::nothrow) uint8_t[bytes_]);
    if (!pixels_) return nullptr;
    // The decoders write from the top of the picture, the end of the buffer.
    backed_.emplace(std::vector<FreshBytes>{{{pixels_.get(), bytes_}, true}});
    std::lock_guard lock(mutex_);
    width_ = width;
    height_ = height;
    return pixels_.get();
  }

  void RowsDone(int rows) override {
    {
      std::lock_guard lock(mutex_);
      done_ = rows;
    }
    changed_.notify_one();
  }

  void End(bool decoded) {
    backed_.reset();  // the helpers are done before the decoder's thread is
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      failed_ = !decoded;
    }
    changed_.notify_one();
  }

  std::optional<ImageRows> Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ || done_ > taken_; });
    if (failed_ || done_ <= taken_) return std::nullopt;
    // Rows [taken_, done_) from the top are rows [height - done_, height - taken_) from the bottom.
    ImageRows rows;
    rows.width = width_;
    rows.firstRow = height_ - done_;
    rows.rowCount = done_ - taken_;
    const size_t stride = size_t(width_) * 4;
    rows.rgba = {pixels_.get() + size_t(rows.firstRow) * stride, size_t(rows.rowCount) * stride};
    taken_ = done_;
    return rows;
  }

 private:
  std::unique_ptr<uint8_t[]> pixels_;
  size_t bytes_ = 0;
  std::optional<PopulateBeside> backed_;

  std::mutex mutex_;
  std::condition_variable changed_;
  int width_ = 0, height_ = 0;
  int done_ = 0;   // rows from the top that the decoder has finished
  int taken_ = 0;  // rows from the top handed to the reader
  bool ended_ = false, failed_ = false;
};

StreamedDecode::StreamedDecode() : target_(std::make_unique<Target>()) {}

StreamedDecode::~StreamedDecode() = default;

bool StreamedDecode::Run(std::span<const uint8_t> bytes, const DecodeLimits& limits, const std::string& what) {
  bool decoded = false;
  try {
    decoded = codec::Decode(bytes, limits, what, *target_);
  } catch (...) {
    target_->End(false);  // the reader must not wait for rows that never come
    throw;
  }
  target_->End(decoded);
  return decoded;
}

std::optional<ImageRows> StreamedDecode::Next() { return target_->Next(); }

}  // namespace vesk
