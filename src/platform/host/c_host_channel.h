#pragma once

#include "platform/host/host_channel.h"
#include "vesk/vesk_host.h"

namespace vesk {

// A host made of C callbacks (vesk_host.h). The callback table is copied; its user data
// must outlive this channel.
class CHostChannel : public HostChannel {
 public:
  explicit CHostChannel(const vesk_host_channel& callbacks) : callbacks_(callbacks) {}

  HostResult Call(std::string_view className, std::string_view methodName,
                  std::span<const HostValue> args) override;
  // Without a render-event callback the event is dropped; the first drop is logged.
  void RenderEvent(int32_t eventId) override;

 private:
  vesk_host_channel callbacks_;
  bool droppedEventLogged_ = false;
};

}  // namespace vesk
