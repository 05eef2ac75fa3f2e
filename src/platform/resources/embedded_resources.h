#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The table the build generates from assets/ (tools/embed). Internal to the resources module.
namespace vesk::Resources::detail {

struct EmbeddedFile {
  std::string_view path;  // relative to assets/, '/' separated
  const char* data;       // `size` bytes, followed by a terminating zero
  size_t size;
};

// Sorted by path, byte-wise.
std::span<const EmbeddedFile> EmbeddedFiles();

}  // namespace vesk::Resources::detail
