/*
 * Answers static queries from the InputState of the thread's current runtime, looking it up again
 * on each call so nothing is cached between engines.
 */
#include "platform/input/input.h"

#include <string>

#include "platform/input/input_state.h"
#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace vesk {
namespace {

const InputState* current() {
  const Runtime* runtime = Runtime::Current();
  // Null when there is no runtime or no InputState in it; callers turn that into empty results.
  return runtime ? runtime->FindService<InputState>() : nullptr;
}

}  // namespace

size_t Input::touchCount() { return touches().size(); }

Touch Input::GetTouch(size_t index) {
  const std::span<const Touch> all = touches();
  if (index >= all.size()) {
    log::error("Input::GetTouch(" + std::to_string(index) + ") with " +
               std::to_string(all.size()) + " touches");
    return {};
  }
  return all[index];
}

// The span views InputState's own vector, so use it within the frame: the next BeginFrame changes
// the elements.
std::span<const Touch> Input::touches() {
  const InputState* state = current();
  if (!state) return {};
  return state->touches();
}

Vector2 Input::mousePosition() {
  const InputState* state = current();
  return state ? state->pointerPosition() : Vector2{};
}

}  // namespace vesk
