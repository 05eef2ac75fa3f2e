#pragma once

#include <cstdint>
#include <string>

namespace VeskEditEngine::Message {

// One entry of the main edit history: a whole picture on disk.
struct EditMainStepInfo {
  std::string path;     // the picture file; empty for the first entry (the source picture)
  int32_t Channel = 0;  // the edit mode active when the entry was recorded
  int32_t width = 0;    // size of the working image then
  int32_t height = 0;
  std::string args;     // unused, always empty

  bool operator==(const EditMainStepInfo&) const = default;
};

}  // namespace VeskEditEngine::Message
