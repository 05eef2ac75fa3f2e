#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

namespace vesk::host {

// The host's own GL context: a surfaceless EGL context made current on this thread. The
// engine adopts it, so the host's textures and the engine's live in one context, as in
// an app that hands the engine its render thread's context.
class HostGl {
 public:
  HostGl() = default;
  ~HostGl();
  HostGl(const HostGl&) = delete;
  HostGl& operator=(const HostGl&) = delete;

  // Creates the context and makes it current. False with `error` set on failure.
  bool Create(std::string& error);

  // Uploads an 8-bit BGR or BGRA picture (top row first, as OpenCV holds it) into a new
  // RGBA8 texture, bottom row first as GL expects. The host owns the texture.
  uint32_t Upload(const cv::Mat& picture);
  void DeleteTexture(uint32_t texture);
  // Reads an RGBA8 texture back as a BGRA picture, top row first. Empty on failure.
  cv::Mat Read(uint32_t texture, int width, int height);

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace vesk::host
