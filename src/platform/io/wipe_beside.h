#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk {

// Wipes a large buffer that held the user's picture and gives it back to the system on a
// background thread, so the caller does not wait: for 48 MB the wipe takes about 3 ms and
// handing the pages back another 8 ms here, about as long as unfiltering a PNG's rows.
// Without a thread to spare, here and now.
void WipeAndFreeBeside(std::unique_ptr<uint8_t[]> bytes, size_t size);
void WipeAndFreeBeside(std::vector<uint8_t> bytes);
// Returns once every buffer given so far is freed: a benchmark's next run then starts
// on a quiet machine, as a first picture does.
void WaitUntilFreed();

}  // namespace vesk
