/*
 * Turns the --makeup argument into the engine's style text and a strength. The argument is first
 * split into style and strength; the style is then compared with the bundled names, and opened as
 * a file only when none of them matches. Both routes end in ResolvePackages, which checks the
 * entries and rebuilds the text, so a bundled style and a user's file follow the same syntax.
 */
#include "runner/idphoto_makeup.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/resources/resources.h"

namespace vesk::host {
namespace {

constexpr const char* kStyleFolder = "makeup/styles/";

// Only the end is trimmed: a final line break would otherwise become part of the last entry's
// type.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// Each entry's package, made absolute against the style file's folder when it is a file
// there; anything else is left for the engine (a bundled package's name).
bool ResolvePackages(const std::string& text, const std::filesystem::path& folder, std::string& config,
                     std::string& error) {
  std::stringstream entries(text);
  std::string entry;
  config.clear();
  // An empty entry inside the text, as in "a,1||b,2", has no comma and is refused, while a single
  // "|" at the very end yields no further entry.
  while (std::getline(entries, entry, '|')) {
    const size_t comma = entry.find(',');
    if (comma == std::string::npos || entry.find(',', comma + 1) != std::string::npos) {
      error = "a makeup style entry is \"package,type\", not \"" + entry + "\"";
      return false;
    }
    std::string package = entry.substr(0, comma);
    const std::filesystem::path nearby = folder / package;
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_regular_file(nearby, ec)) package = std::filesystem::absolute(nearby).string();
    // Tested after the path became absolute, so a blank in a parent folder of the style file is
    // refused too.
    if (package.find_first_of("#| \t") != std::string::npos) {
      error = "a makeup package path cannot hold \"#\", \"|\" or blanks: " + package;
      return false;
    }
    // substr(comma) keeps the comma, so "p,3" found in /s becomes "/s/p,3"; the type is passed on
    // unchecked.
    config += (config.empty() ? "" : "|") + package + entry.substr(comma);
  }
  if (config.empty()) error = "the makeup style names no package";
  return !config.empty();
}

}  // namespace

std::vector<std::string> BundledMakeupStyles() {
  std::vector<std::string> names;
  for (const std::string& path : vesk::Resources::List(kStyleFolder)) {
    const std::string file = path.substr(std::string(kStyleFolder).size());
    // The length test drops a bare ".txt", which would give an empty name.
    if (file.size() > 4 && file.ends_with(".txt")) names.push_back(file.substr(0, file.size() - 4));
  }
  return names;
}

bool ResolveMakeupStyle(const std::string& argument, std::string& config, float& strength, std::string& error) {
  std::string style = argument;
  strength = 1;
  // A strength follows the last ":" when what follows reads as a number.
  if (const size_t colon = argument.rfind(':'); colon != std::string::npos) {
    // "natural:0.5" splits into "natural" and 0.5, while "C:/x.txt" stays whole because "/x.txt"
    // is no number. A number out of range, as in "natural:2", is an error and not tried as a file
    // name.
    const std::string tail = argument.substr(colon + 1);
    float v = 0;
    const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), v);
    if (ec == std::errc() && end == tail.data() + tail.size()) {
      if (!std::isfinite(v) || v < 0 || v > 1) {
        error = "--makeup takes a strength from 0 to 1, not \"" + tail + "\"";
        return false;
      }
      strength = v;
      style = argument.substr(0, colon);
    }
  }
  for (const std::string& name : BundledMakeupStyles()) {
    if (name != style) continue;
    const auto text = vesk::Resources::ReadText(std::string(kStyleFolder) + name + ".txt");
    return text && ResolvePackages(Trimmed(*text), {}, config, error);
  }
  std::ifstream file(style);
  if (!file) {
    error = "--makeup names no bundled style (--makeup list) and no readable style file: \"" + style + "\"";
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return ResolvePackages(Trimmed(text.str()), std::filesystem::path(style).parent_path(), config, error);
}

}  // namespace vesk::host
