#pragma once

#include <cstdint>

namespace VeskEditEngine {

// Event numbers of the host's rendering plug-in.
enum class EditGlRenderMessage : int32_t {
  GlEditInit = 10001,             // right before "tavoEditComponentPrepared"
  GlEditMagnifierRender = 10002,  // right after "reportMagnifierTexture"
  GlSpotDetected = 10003,         // never sent
  GlFilter = 10004,               // never sent
  GlEditUpdate = 10005,           // right after "onEditCurrentTextureUpdate"
  GlFinish = 10009,               // never sent
};

}  // namespace VeskEditEngine
