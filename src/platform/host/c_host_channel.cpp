/*
 * Carries engine calls to a host made of C function pointers. Call turns the arguments into C
 * structs, lets the callback fill a result object, and then either raises HostCallError or has
 * that object check and hand over the answer. Render events go straight to their own callback.
 */
#include "platform/host/c_host_channel.h"

#include <string>
#include <vector>

#include "platform/host/host_result_builder.h"
#include "platform/log/log.h"

namespace vesk {
namespace {

// Borrows texts from `args`, which outlive the callback.
vesk_host_value ToC(const HostValue& value) {
  // Zeroed first, then the tag and the matching union member are set together, so the host must
  // read the member that the tag names.
  vesk_host_value c{};
  std::visit(
      [&c](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, int32_t>) {
          c.type = VESK_HOST_INT;
          c.as.i = v;
        } else if constexpr (std::is_same_v<T, float>) {
          c.type = VESK_HOST_FLOAT;
          c.as.f = v;
        } else if constexpr (std::is_same_v<T, bool>) {
          c.type = VESK_HOST_BOOL;
          c.as.b = v ? 1 : 0;
        } else {
          c.type = VESK_HOST_TEXT;
          c.as.text = v.c_str();
        }
      },
      value);
  return c;
}

std::string StatusText(int status) {
  switch (status) {
    case VESK_HOST_NO_SUCH_METHOD: return "no such host method";
    case VESK_HOST_FAILED: return "the host method failed";
    default: return "host status " + std::to_string(status);
  }
}

}  // namespace

HostResult CHostChannel::Call(std::string_view className, std::string_view methodName,
                              std::span<const HostValue> args) {
  // A string_view need not end in a NUL, so the C side gets copies that do.
  const std::string cls(className);
  const std::string method(methodName);
  const std::string call = cls + "." + method;
  if (!callbacks_.call) throw HostCallError(call + ": the host has no call callback");

  std::vector<vesk_host_value> values;
  values.reserve(args.size());
  for (const HostValue& arg : args) values.push_back(ToC(arg));

  vesk_host_result result;
  // The text pointers in values stay good only during this callback; a host that wants a text
  // later has to copy it.
  const int status = callbacks_.call(callbacks_.user_data, cls.c_str(), method.c_str(),
                                     values.empty() ? nullptr : values.data(), values.size(),
                                     &result);
  if (status != VESK_HOST_OK) {
    // With status VESK_HOST_FAILED and the error text "disk full", the message ends in "the host
    // method failed: disk full". Nothing else in the answer is looked at on this path.
    std::string what = call + ": " + StatusText(status);
    if (!result.error().empty()) what += ": " + result.error();
    throw HostCallError(what);
  }
  return result.Finish(call);
}

void CHostChannel::RenderEvent(int32_t eventId) {
  if (callbacks_.render_event) {
    callbacks_.render_event(callbacks_.user_data, eventId);
    return;
  }
  if (!droppedEventLogged_) {
    droppedEventLogged_ = true;
    log::warning("host: no render-event callback; render event " + std::to_string(eventId) +
                 " and later ones are dropped");
  }
}

}  // namespace vesk
