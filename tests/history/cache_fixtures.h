#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/io/image.h"
#include "platform/runtime/runtime.h"
#include "support/gl_test_context.h"
#include "support/log_capture.h"

namespace VeskEditEngine::Common::test {

// GL, a running engine (so saves go to its worker), a recording host and a scratch
// folder named after the test, ending with "/". Waits for pending writes at the end.
class CacheTest : public vesk::test::GlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  vesk::test::LogCapture log;
  vesk::RecordingHostChannel host;
  vesk::ScopedHostChannel hostScope{&host};
  vesk::Runtime runtime;
  std::optional<vesk::Runtime::Scope> runtimeScope;
  std::string root;  // the scratch folder, "/" at the end
};

// A CPU texture holding `image`, uploaded.
std::unique_ptr<vesk::Texture2D> TextureOf(const vesk::Image& image);
// A render target holding `image` (copied in without blending, alpha included).
std::unique_ptr<vesk::RenderTexture> TargetOf(const vesk::Image& image);
vesk::Image Solid(int width, int height, vesk::Color32 c);
// Four quadrants of different colours with alpha falling from left to right, so
// orientation mistakes and kept alpha both show.
vesk::Image Quadrants(int width, int height);
// Opaque random pixels from `seed`.
vesk::Image Noise(int width, int height, uint32_t seed);
vesk::Image Pixels(vesk::RenderTexture& target);

}  // namespace VeskEditEngine::Common::test
