/*
 * Works on the path text alone and never asks the disk; the functions that return a view point
 * into the caller's characters, which must outlive the result.
 */
#include "platform/io/path.h"

namespace vesk::Path {

std::string Join(std::string_view base, std::string_view name) {
  // An empty base leaves the name untouched, leading slashes included, so "" and "/a" give "/a".
  if (base.empty()) return std::string(name);
  while (!base.empty() && base.back() == '/' && base.size() > 1) base.remove_suffix(1);
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (name.empty()) return std::string(base);
  std::string out(base);
  // Only a base of "/" still ends in a slash here, so "/" and "a" give "/a", not "//a".
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string_view FileName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Parent(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string Extension(std::string_view path) {
  const std::string_view name = FileName(path);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string out(name.substr(dot));
  // ASCII letters only, whatever the locale; other bytes pass unchanged.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsSafeRelative(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) {
    return false;
  }
  size_t start = 0;
  // The <= lets a trailing slash show up as an empty last part: "a/" has size 2, start reaches 2,
  // and the path is refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace vesk::Path
