#pragma once

#include <filesystem>
#include <string>

// Running the reference host from tests, as a user would in a shell.
namespace vesk::test {

// `path` in single quotes, for a shell command line.
std::string ShellQuoted(const std::filesystem::path& path);
// Runs `command` in `folder` through the shell; its exit status.
int RunIn(const std::filesystem::path& folder, const std::string& command);
// The host's own vision on `photo`, as a user prepares a script: `host landmarks` writes
// `faces` and `host mask` writes `mask` (paths relative to `folder`). False when either
// job fails, e.g. without the models on this machine.
bool FindFacesAndPerson(const std::filesystem::path& host, const std::filesystem::path& folder,
                        const std::string& photo, const std::string& faces, const std::string& mask);
// The whole file as text; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);

}  // namespace vesk::test
