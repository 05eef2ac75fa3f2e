// Pages backed beside a writer: whatever the writer got to first keeps what it wrote.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>

#include "platform/runtime/populate_beside.h"

namespace vesk {
namespace {

TEST(PopulateBeside, TheWriterKeepsEveryByteItWroteWhileThePagesAreBacked) {
  // Large enough to be fresh pages of their own, and for the helpers to race the writer.
  constexpr size_t kBytes = size_t{40} << 20;
  for (const bool fromTheEnd : {false, true}) {
    SCOPED_TRACE(fromTheEnd ? "written from the end" : "written from the start");
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBytes]);
    {
      const PopulateBeside backed({FreshBytes{{buffer.get(), kBytes}, fromTheEnd}});
      for (size_t i = 0; i < kBytes; ++i) {
        const size_t at = fromTheEnd ? kBytes - 1 - i : i;
        buffer[at] = uint8_t(at * 131 + (at >> 12));
      }
    }
    size_t wrong = 0;
    for (size_t at = 0; at < kBytes; ++at) wrong += buffer[at] != uint8_t(at * 131 + (at >> 12));
    EXPECT_EQ(wrong, 0u);
  }
}

}  // namespace
}  // namespace vesk
