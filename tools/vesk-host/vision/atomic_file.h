#pragma once

#include <string>
#include <string_view>

namespace vesk::host::vision {

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a reader
// sees either the old file or the whole new one. False with `error` set on failure; the
// temporary file is removed and `path` is untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace vesk::host::vision
