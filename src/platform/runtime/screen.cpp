/*
 * Answers screen size and density queries from the runtime current on the calling thread, and
 * checks new values before they are stored.
 */
#include "platform/runtime/screen.h"

#include <cmath>
#include <string>

#include "platform/log/log.h"
#include "platform/runtime/runtime.h"

namespace vesk {
namespace {

const ScreenState& current() {
  // Static, because the function returns a reference that must outlive the call.
  static const ScreenState defaults;
  const Runtime* runtime = Runtime::Current();
  return runtime ? runtime->screen() : defaults;
}

}  // namespace

bool ScreenState::SetSize(int w, int h) {
  // Both sides are checked before either is written, so a refused size never leaves a mixed pair.
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    log::error("Screen size " + std::to_string(w) + " x " + std::to_string(h) +
               " is out of range; keeping " + std::to_string(width) + " x " +
               std::to_string(height));
    return false;
  }
  width = w;
  height = h;
  return true;
}

bool ScreenState::SetDpi(float value) {
  if (!std::isfinite(value) || value < 0) {
    log::error("Screen DPI " + std::to_string(value) + " is invalid; ignored");
    return false;
  }
  dpi = value;
  return true;
}

int Screen::width() { return current().width; }
int Screen::height() { return current().height; }
float Screen::dpi() { return current().dpi; }

}  // namespace vesk
