#pragma once

#include <memory>

#include "platform/host/host_channel.h"
#include "vesk/vesk_engine.h"

namespace vesk {

// vesk_engine_create for a host that is no table of C callbacks (the JNI bridge brings
// its own channel). Same checks, same result; not exported.
vesk_engine* CreateEngineHandle(const vesk_config* config, std::unique_ptr<HostChannel> host);

}  // namespace vesk
