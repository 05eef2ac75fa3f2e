/*
 * Supplies the engine's three data folders, each either set by the host or derived from the
 * environment. Configure stores the host's choices behind a mutex; the path getters go through
 * resolve, which picks the configured or default value and creates the directory if it is absent.
 * Defaults are worked out anew on each request, so they follow the environment.
 */
#include "platform/io/app_folders.h"

#include <cstdlib>
#include <mutex>

#include "platform/io/file_system.h"
#include "platform/io/path.h"

namespace vesk {
namespace {

// A function-local static is built on first call, so folders can be used during static
// initialization.
std::mutex& folderMutex() {
  static std::mutex mutex;
  return mutex;
}

AppFolderConfig& configured() {
  static AppFolderConfig config;
  return config;
}

// "/data//" becomes "/data", while the root "/" is kept.
std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string dataRoot() {
  // XDG says relative values are to be ignored.
  std::string root = environment("XDG_DATA_HOME");
  // A relative value falls through to HOME, and without HOME to the fixed path under /tmp.
  if (!root.empty() && root.front() == '/') return Path::Join(root, "vesk-edit-engine");
  const std::string home = environment("HOME");
  if (!home.empty()) return Path::Join(home, ".local/share/vesk-edit-engine");
  return "/tmp/vesk-edit-engine";
}

// The configured folder or its default, created on first use.
std::string resolve(std::string AppFolderConfig::*field) {
  std::string path;
  {
    std::lock_guard lock(folderMutex());
    // Copied under the lock so the file system calls below run without holding it.
    path = configured().*field;
  }
  if (path.empty()) path = AppFolders::Defaults().*field;
  if (!FileSystem::DirectoryExists(path)) FileSystem::CreateDirectories(path);
  return path;
}

}  // namespace

void AppFolders::Configure(const AppFolderConfig& config) {
  std::lock_guard lock(folderMutex());
  // Replaces all three at once; a field left empty goes back to its default.
  configured() = {withoutTrailingSlash(config.persistentDataPath),
                  withoutTrailingSlash(config.temporaryCachePath),
                  withoutTrailingSlash(config.streamingAssetsPath)};
}

AppFolderConfig AppFolders::Current() {
  std::lock_guard lock(folderMutex());
  // The values as configured: an empty field means the default is in use.
  return configured();
}

AppFolderConfig AppFolders::Defaults() {
  const std::string root = dataRoot();
  return {Path::Join(root, "persistent"), Path::Join(root, "cache"),
          Path::Join(root, "streaming")};
}

std::string AppFolders::PersistentDataPath() { return resolve(&AppFolderConfig::persistentDataPath); }
std::string AppFolders::TemporaryCachePath() { return resolve(&AppFolderConfig::temporaryCachePath); }
std::string AppFolders::StreamingAssetsPath() {
  return resolve(&AppFolderConfig::streamingAssetsPath);
}

}  // namespace vesk
