/*
 * Builds command lines for the shell and runs them with std::system, which blocks until the
 * command ends; the face and person jobs are two such runs in one folder.
 */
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
  // If the folder cannot be entered, the command is skipped and the result is not zero.
  line += " && ";
  line += command;
  return std::system(line.c_str());
}

bool FindFacesAndPerson(const std::filesystem::path& host, const std::filesystem::path& folder,
                        const std::string& photo, const std::string& faces, const std::string& mask) {
  const std::string quiet = " > /dev/null 2>&1";
  // The mask job starts only after the landmarks job has returned 0.
  return RunIn(folder, ShellQuoted(host) + " landmarks " + photo + " -o " + faces + quiet) == 0 &&
         RunIn(folder, ShellQuoted(host) + " mask " + photo + " -o " + mask + quiet) == 0;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vesk::test
