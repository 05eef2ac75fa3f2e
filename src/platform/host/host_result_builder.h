#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/host/host_result.h"
#include "vesk/vesk_host.h"

// The answer a C host fills during one call (see vesk_host.h). Lives on the engine's
// stack for the duration of the callback; the host only ever sees a pointer to it.
struct vesk_host_result {
 public:
  void SetScalar(vesk::HostResult value, const char* what);
  void BeginRoot();
  // The innermost open object, or null (recording the misuse) when none is open.
  vesk::HostObject* Open(const char* what, const char* name);
  void BeginNested(const char* name);
  void EndNested();
  void SetError(const char* message);
  void Misuse(std::string mistake);

  // The finished answer; raises HostCallError on misuse. `call` names the call.
  vesk::HostResult Finish(const std::string& call);
  const std::string& error() const { return error_; }

 private:
  vesk::HostResult scalar_;
  // Open objects, root first, each with the field name it will get in its parent.
  std::vector<std::pair<std::string, vesk::HostObject>> open_;
  bool isObject_ = false;
  std::string misuse_;
  std::string error_;
};
