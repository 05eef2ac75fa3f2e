#include "platform/runtime/populate_beside.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older C library headers lack the name
#endif

namespace vesk {
namespace {

// Large enough that a call costs little next to its faults, small enough that the
// helpers stay just ahead of the writer.
constexpr size_t kChunkBytes = size_t{1} << 20;
// Two helpers keep ahead of an inflate; with two buffers backed at once (a PNG's
// inflated rows and its pixels), three each were slower than one, the helpers contending
// for the kernel's page lists.
constexpr unsigned kMostHelpers = 2;

// Cleared when the kernel refuses the request, so later buffers start no helpers.
std::atomic<bool> kernelPopulates{true};

}  // namespace

PopulateBeside::PopulateBeside(std::vector<FreshBytes> buffers) {
  if (!kernelPopulates.load(std::memory_order_relaxed)) return;
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  for (const FreshBytes& buffer : buffers) {
    // Whole pages inside the buffer only: the pages at its ends may hold other data.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer.bytes.data()) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer.bytes.data()) + buffer.bytes.size()) / page * page;
    if (end <= begin) continue;
    const size_t count = (end - begin + kChunkBytes - 1) / kChunkBytes;
    for (size_t i = 0; i < count; ++i) {
      const size_t k = buffer.writtenFromTheEnd ? count - 1 - i : i;
      const uintptr_t first = begin + k * kChunkBytes;
      chunks_.push_back({reinterpret_cast<uint8_t*>(first), std::min<size_t>(kChunkBytes, end - first)});
    }
  }
  if (chunks_.empty()) return;
  const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
  const unsigned helpers = std::min({kMostHelpers, cores - 1, unsigned(chunks_.size())});
  for (unsigned i = 0; i < helpers; ++i) {
    try {
      helpers_.emplace_back([this] { Populate(); });
    } catch (const std::system_error&) {
      break;  // no thread to spare: the writer faults its pages itself
    }
  }
}

PopulateBeside::~PopulateBeside() {
  next_.store(chunks_.size());  // nothing more to start
  for (std::thread& helper : helpers_) helper.join();
}

void PopulateBeside::Populate() {
  for (size_t i; (i = next_.fetch_add(1)) < chunks_.size();) {
    if (madvise(chunks_[i].first, chunks_[i].bytes, MADV_POPULATE_WRITE) != 0 && errno == EINVAL) {
      kernelPopulates.store(false, std::memory_order_relaxed);
      next_.store(chunks_.size());
      return;
    }
  }
}

}  // namespace vesk
