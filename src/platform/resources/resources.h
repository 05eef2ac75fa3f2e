#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The engine's built-in resources: every file under assets/, embedded into the library at
// build time and found by its path relative to assets/ with extension, for example
// "shaders/VeskEditEngine/Common/Shader/blit.glsl" or "textures/Common/Textures/Mask/mask1.png".
// A development override directory, when set, is searched first.
//
// Paths are '/'-separated and relative: absolute paths and paths with empty, "." or ".."
// parts are refused with a log line, so nothing can reach outside the override directory.
// Reads of a missing resource log one line and return nothing; Exists never logs for a
// missing one.
namespace vesk::Resources {

std::optional<std::vector<uint8_t>> Read(std::string_view path);
std::optional<std::string> ReadText(std::string_view path);
bool Exists(std::string_view path);

// Every resource path that starts with `prefix` (plain text match, "" for all), from the
// embedded set and the override directory, sorted and without duplicates.
std::vector<std::string> List(std::string_view prefix = {});

// Empty restores the embedded set only. Main thread only: each engine sets its own while
// it runs.
void SetOverrideDirectory(std::filesystem::path directory);
const std::filesystem::path& OverrideDirectory();

}  // namespace vesk::Resources
