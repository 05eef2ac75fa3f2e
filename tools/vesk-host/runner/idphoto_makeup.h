#pragma once

#include <string>
#include <vector>

namespace vesk::host {

// The makeup styles that come with the engine, by name ("natural", ...), sorted.
std::vector<std::string> BundledMakeupStyles();

// Reads `--makeup STYLE[:STRENGTH]`: STYLE is a bundled style's name or the path of a style
// file, one line of "package,type" entries separated by "|" (package paths relative to the
// file's folder, or names of bundled packages); STRENGTH is 0..1, default 1. Fills
// `config` with the engine's style text. False with `error` set otherwise.
bool ResolveMakeupStyle(const std::string& argument, std::string& config, float& strength, std::string& error);

}  // namespace vesk::host
