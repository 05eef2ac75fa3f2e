#pragma once

#include "platform/io/image.h"

namespace vesk {

class RenderTexture;

// The whole of an 8-bit render target read into CPU pixels, bottom row first, without
// making a CPU texture of it. Empty (logged) when the target cannot be read. The active
// target is unchanged afterwards.
Image ReadBackImage(RenderTexture& target);

}  // namespace vesk
