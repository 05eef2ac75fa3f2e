#pragma once

#include <string>
#include <string_view>

// Text helpers for '/'-separated paths, so features build file names without reaching for
// the file system library.
namespace vesk::Path {

// `base` and `name` with exactly one '/' between them; either may be empty.
std::string Join(std::string_view base, std::string_view name);

// The part after the last '/' ("a/b.png" -> "b.png"); the whole text when there is none.
std::string_view FileName(std::string_view path);

// The part before the last '/' ("a/b.png" -> "a", "/b" -> "/"); empty when there is none.
std::string_view Parent(std::string_view path);

// The file name's extension with its dot, lower-cased ("x/Photo.JPG" -> ".jpg"); empty
// when the name has none. A leading dot alone (".hidden") is not an extension.
std::string Extension(std::string_view path);

// Whether `path` stays inside whatever folder it is joined to: not empty, not absolute, no
// '\\' or NUL, and no empty, "." or ".." parts. Resource paths and package entry names
// must pass this before they touch the disk.
bool IsSafeRelative(std::string_view path);

}  // namespace vesk::Path
