#pragma once

#include <span>
#include <string>

namespace vesk::host {

// A folder of its own under the temporary directory, removed with its content when the
// object goes. Its path holds none of the characters the engine's texts are cut at.
class WorkFolder {
 public:
  WorkFolder() = default;
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  bool Create(std::string& error);
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A file written beside its destination first and moved over it by Commit, so the
// destination holds either what it held before or the whole new file. An uncommitted
// stage removes its temporary file when it goes.
class StagedFile {
 public:
  explicit StagedFile(std::string path);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool Write(std::span<const unsigned char> bytes, std::string& error);
  bool Commit(std::string& error);

 private:
  std::string path_;
  std::string temporary_;
  bool written_ = false;
};

// Whether a file can be made at `path`: its folder exists and takes new files. False
// with `error` set otherwise.
bool CanCreateFile(const std::string& path, std::string& error);

}  // namespace vesk::host
