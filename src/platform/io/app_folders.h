#pragma once

#include <string>

namespace vesk {

// Where the app keeps its files. The engine sets these from its configuration; empty
// fields fall back to a per-user data folder: $XDG_DATA_HOME (or ~/.local/share) followed
// by "vesk-edit-engine/persistent", ".../cache" and ".../streaming".
struct AppFolderConfig {
  std::string persistentDataPath;   // survives restarts (main edit history)
  std::string temporaryCachePath;   // may be cleared by the system (brush and mask steps)
  std::string streamingAssetsPath;  // read-mostly files shipped beside the app
  bool operator==(const AppFolderConfig&) const = default;
};

// The process-wide app folders. Paths come back without a trailing '/', so owners append
// "/editMain_history/" and the like. Each folder is created when first asked for; when
// that fails the path is still returned and one line is logged. Thread-safe.
class AppFolders {
 public:
  static void Configure(const AppFolderConfig& config);
  static AppFolderConfig Current();
  static AppFolderConfig Defaults();

  static std::string PersistentDataPath();
  static std::string TemporaryCachePath();
  static std::string StreamingAssetsPath();
};

}  // namespace vesk
