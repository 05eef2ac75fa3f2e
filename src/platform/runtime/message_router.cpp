/*
 * Maps object and method names to handlers and calls the one a host message names. Dispatch looks
 * up the object, then the method, then checks that the argument suits the kind of handler
 * registered, and turns each failure into a log line and a false result. The maps have no lock, so
 * registration and dispatch must not overlap across threads.
 */
#include "platform/runtime/message_router.h"

#include <exception>

#include "platform/log/log.h"

namespace vesk {
namespace {

// Keeps log lines short when a host sends a long text to the wrong method.
std::string Excerpt(const std::string& text) {
  // A 70-byte text is logged as its first 64 bytes and "...".
  constexpr size_t kMax = 64;
  return text.size() <= kMax ? text : text.substr(0, kMax) + "...";
}

}  // namespace

void MessageRouter::Add(const std::string& object, const std::string& method, Handler handler) {
  // Fills one of the two handlers and leaves the other empty; Dispatch tells the method's kind by
  // which one is set.
  objects_[object][method] = Method{std::move(handler), {}};
}

void MessageRouter::AddNoArgument(const std::string& object, const std::string& method,
                                  NoArgumentHandler handler) {
  objects_[object][method] = Method{{}, std::move(handler)};
}

void MessageRouter::Remove(const std::string& object, const std::string& method) {
  auto it = objects_.find(object);
  if (it == objects_.end()) return;
  it->second.erase(method);
  // Dropping an object with its last method makes later messages to it report an unknown object
  // rather than a missing method.
  if (it->second.empty()) objects_.erase(it);
}

void MessageRouter::RemoveObject(const std::string& object) { objects_.erase(object); }

bool MessageRouter::Has(const std::string& object, const std::string& method) const {
  auto it = objects_.find(object);
  return it != objects_.end() && it->second.count(method) > 0;
}

bool MessageRouter::Dispatch(const HostMessage& message) {
  const std::string name = message.fullName();
  auto object = objects_.find(message.object);
  if (object == objects_.end()) {
    log::error("Host message \"" + name + "\" ignored: no object named \"" + message.object +
               "\"");
    return false;
  }
  auto found = object->second.find(message.method);
  if (found == object->second.end()) {
    log::error("Host message \"" + name + "\" ignored: object \"" + message.object +
               "\" has no method \"" + message.method + "\"");
    return false;
  }
  // Copied, so a handler may replace or remove its own registration.
  const Method method = found->second;
  // An empty text passes here, since only a missing argument is refused.
  if (method.withArgument && !message.argument) {
    log::error("Host message \"" + name + "\" ignored: the method takes a text argument and "
               "none was sent");
    return false;
  }
  if (method.withoutArgument && message.argument && !message.argument->empty()) {
    log::error("Host message \"" + name + "\" ignored: the method takes no argument and \"" +
               Excerpt(*message.argument) + "\" was sent");
    return false;
  }
  try {
    if (method.withArgument) {
      // The handler gets a view into the message, so it must copy the text to keep it beyond the
      // call.
      method.withArgument(*message.argument);
    } else if (method.withoutArgument) {
      method.withoutArgument();
    }
    return true;
  } catch (const std::exception& e) {
    // Caught here so that one failing handler does not stop the frame loop from dispatching the
    // messages after it.
    log::error("Host message \"" + name + "\" failed: " + e.what());
  } catch (...) {
    log::error("Host message \"" + name + "\" failed: unknown exception");
  }
  return false;
}

}  // namespace vesk
