#pragma once

namespace vesk {

// The size of the view the host shows the engine in, in pixels.
struct ScreenState {
  int width = 1080;
  int height = 1920;
  float dpi = 0;  // 0: unknown

  // Refuse, with a log line, sizes outside 1..kMaxSide and DPI values that are not
  // finite or negative; the previous values stay.
  static constexpr int kMaxSide = 32768;
  bool SetSize(int width, int height);
  bool SetDpi(float dpi);
};

// Static-style access to the screen of the engine running on this thread (see
// Runtime::Current); the defaults above without one.
class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
};

}  // namespace vesk
