/*
 * Builds C++ source for constant tables in memory and saves it in one go. Each call appends to
 * text_, so call order is file order: banner, includes, namespace, tables, closing brace, then
 * Write. Declarations and names are pasted in as given, and nothing checks that namespaces are
 * balanced.
 */
#include "generator/table_writer.h"

#include <cstdio>
#include <fstream>

namespace facemesh {
namespace {

std::string FloatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6ff", value);
  std::string s = text;
  // Tiny negatives such as -0.0000001 round to minus zero; dropping the sign keeps noise out of
  // the generated text.
  return s == "-0.000000f" ? "0.000000f" : s;
}

}  // namespace

TableWriter::TableWriter(std::string banner) : text_(std::move(banner)) {}

void TableWriter::Include(const std::string& header) { text_ += "#include \"" + header + "\"\n"; }

void TableWriter::BeginNamespace(const std::string& name) { text_ += "\nnamespace " + name + " {\n"; }

void TableWriter::EndNamespace(const std::string& name) { text_ += "\n}  // namespace " + name + "\n"; }

void TableWriter::Floats(const std::string& declaration, const std::vector<float>& values, int perLine) {
  text_ += "\n" + declaration + " = {";
  for (size_t i = 0; i < values.size(); ++i) {
    // Starts a new line before every perLine-th value, so perLine must not be zero.
    text_ += (i % perLine == 0 ? "\n    " : " ") + FloatText(values[i]) + ",";
  }
  text_ += "\n};\n";
}

void TableWriter::Ints(const std::string& declaration, const std::vector<int>& values, int perLine) {
  text_ += "\n" + declaration + " = {";
  for (size_t i = 0; i < values.size(); ++i) {
    text_ += (i % perLine == 0 ? "\n    " : " ") + std::to_string(values[i]) + ",";
  }
  text_ += "\n};\n";
}

void TableWriter::FloatRows(const std::string& declaration, const std::vector<std::vector<float>>& rows) {
  // The second brace opens the array held inside std::array, which nested row braces need.
  text_ += "\n" + declaration + " = {{";
  for (const auto& row : rows) {
    text_ += "\n    {";
    for (size_t i = 0; i < row.size(); ++i) text_ += (i ? ", " : "") + FloatText(row[i]);
    text_ += "},";
  }
  text_ += "\n}};\n";
}

bool TableWriter::Write(const std::filesystem::path& path) const {
  std::ofstream out(path, std::ios::binary);
  out << text_;
  return static_cast<bool>(out);
}

}  // namespace facemesh
