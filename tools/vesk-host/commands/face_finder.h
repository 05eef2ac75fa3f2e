#pragma once

#include "runner/session.h"

namespace vesk::host {

// The session runner's "faces auto": the host's own detector on the engine's detection
// copy. Empty when this vesk-host was built without the vision code.
FaceFinder MakeFaceFinder();

}  // namespace vesk::host
