/*
 * Puts the bytes in a sibling file first and renames it over the target only once they are all
 * written, deleting the sibling if either step fails.
 */
#include "vision/atomic_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vesk::host::vision {

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  namespace fs = std::filesystem;
  if (path.empty()) {
    error = "no output path";
    return false;
  }
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk shows in the stream's state here,
    // before the rename.
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      error = "cannot write " + path;
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    error = "cannot write " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace vesk::host::vision
