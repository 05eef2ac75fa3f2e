#include "runner/idphoto_files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

#include "runner/idphoto_script.h"

namespace vesk::host {

namespace fs = std::filesystem;

WorkFolder::~WorkFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

bool WorkFolder::Create(std::string& error) {
  std::error_code ec;
  std::string base = fs::temp_directory_path(ec).string();
  if (ec || !FitsSessionTexts(base)) base = "/tmp";
  std::string pattern = base + "/vesk-idphoto-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    error = "cannot make a work folder in " + base;
    return false;
  }
  path_ = name.data();
  return true;
}

StagedFile::StagedFile(std::string path)
    : path_(std::move(path)), temporary_(path_ + ".part" + std::to_string(::getpid())) {}

StagedFile::~StagedFile() {
  if (!written_) return;
  std::error_code ignored;
  fs::remove(temporary_, ignored);
}

bool StagedFile::Write(std::span<const unsigned char> bytes, std::string& error) {
  written_ = true;
  std::ofstream out(temporary_, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + path_;
    return false;
  }
  return true;
}

bool StagedFile::Commit(std::string& error) {
  std::error_code ec;
  fs::rename(temporary_, path_, ec);
  if (ec) {
    error = "cannot write " + path_ + ": " + ec.message();
    return false;
  }
  written_ = false;
  return true;
}

bool CanCreateFile(const std::string& path, std::string& error) {
  const fs::path folder = fs::path(path).parent_path().empty() ? fs::path(".") : fs::path(path).parent_path();
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "cannot write " + path + ": there is no folder " + folder.string();
    return false;
  }
  if (fs::is_directory(path, ec)) {
    error = "cannot write " + path + ": it is a folder";
    return false;
  }
  if (::access(folder.c_str(), W_OK) != 0) {
    error = "cannot write " + path + ": the folder " + folder.string() + " takes no new files";
    return false;
  }
  return true;
}

}  // namespace vesk::host
