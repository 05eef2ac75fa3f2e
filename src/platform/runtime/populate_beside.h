#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <thread>
#include <vector>

namespace vesk {

// A freshly allocated buffer and the way its writer walks through it.
struct FreshBytes {
  std::span<uint8_t> bytes;
  bool writtenFromTheEnd = false;  // e.g. a picture's rows stored bottom row first
};

// The first write to a page of fresh memory costs a page fault, and on large pictures
// those faults cost more than the decoding (about 0.75 ms per MB here, where a decoder
// writes 3 to 4 MB a millisecond). Helper threads ask the kernel to back the pages of the
// given buffers, in the order their writer reaches them, while the writer runs; the kernel
// fills a page only while it is still unbacked, so a page the writer got to first keeps
// what it wrote. Without the kernel's support (Linux 5.14 and later) nothing happens and
// the writer takes its own faults, as without this; so it does for small buffers.
//
// The buffers must outlive the object: its destructor waits for the helpers.
class PopulateBeside {
 public:
  explicit PopulateBeside(std::vector<FreshBytes> buffers);
  ~PopulateBeside();
  PopulateBeside(const PopulateBeside&) = delete;
  PopulateBeside& operator=(const PopulateBeside&) = delete;

 private:
  struct Chunk {
    uint8_t* first;
    size_t bytes;
  };
  void Populate();

  std::vector<Chunk> chunks_;  // in the order the writers reach them
  std::atomic<size_t> next_{0};
  std::vector<std::thread> helpers_;
};

}  // namespace vesk
