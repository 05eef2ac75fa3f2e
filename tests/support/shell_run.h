#pragma once

#include <filesystem>
#include <string>

// Running the reference host from tests, as a user would in a shell.
namespace vesk::test {

// `path` in single quotes, for a shell command line.
std::string ShellQuoted(const std::filesystem::path& path);
// Runs `command` in `folder` through the shell; its exit status.
int RunIn(const std::filesystem::path& folder, const std::string& command);
// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

}  // namespace vesk::test
