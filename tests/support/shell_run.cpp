#include "support/shell_run.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vesk::test {

// Appended piece by piece: "'" + std::string&& trips a false -Wrestrict in this compiler.
std::string ShellQuoted(const std::filesystem::path& path) {
  std::string text = "'";
  text += path.string();
  text += "'";
  return text;
}

int RunIn(const std::filesystem::path& folder, const std::string& command) {
  std::string line = "cd ";
  line += ShellQuoted(folder);
  line += " && ";
  line += command;
  return std::system(line.c_str());
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vesk::test
