#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace facemesh {

// C++ source text of constant tables: writes "const std::array<float, N> NAME = {...};"
// blocks into one file with a generated-file banner.
class TableWriter {
 public:
  explicit TableWriter(std::string banner);

  void Include(const std::string& header);
  void BeginNamespace(const std::string& name);
  void Floats(const std::string& declaration, const std::vector<float>& values, int perLine = 8);
  void Ints(const std::string& declaration, const std::vector<int>& values, int perLine = 12);
  // Rows of floats as nested braces: const std::array<std::array<float, W>, H>.
  void FloatRows(const std::string& declaration, const std::vector<std::vector<float>>& rows);
  void EndNamespace(const std::string& name);

  bool Write(const std::filesystem::path& path) const;

 private:
  std::string text_;
};

}  // namespace facemesh
