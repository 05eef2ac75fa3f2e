#pragma once

#include <fstream>
#include <string>

#include "platform/log/log.h"

namespace vesk::host {

// Where the engine's log goes while the object lives: into `file` when one is named, to
// stderr too when `toStderr`, and nowhere otherwise. The earlier destination comes back
// when it goes.
class EngineLogRoute {
 public:
  EngineLogRoute() = default;
  ~EngineLogRoute();
  EngineLogRoute(const EngineLogRoute&) = delete;
  EngineLogRoute& operator=(const EngineLogRoute&) = delete;

  // False with `error` set when the file cannot be opened; the log is then unchanged.
  bool Open(const std::string& file, bool toStderr, std::string& error);

 private:
  std::ofstream file_;
  bool routed_ = false;
  log::Sink previous_;
};

}  // namespace vesk::host
