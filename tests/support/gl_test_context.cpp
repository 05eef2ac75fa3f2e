/*
 * Gives the test binary one shared GL context and the helpers to read textures back and compare
 * them as images. GlTest calls GlContext before each test, which creates the context at first and
 * makes it current again later. ReadTexture relies on that current context. ImagesNear works on
 * plain pixel data and passes its pictures to WriteForReview only when the comparison fails.
 */
#include "support/gl_test_context.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/gl/framebuffer_ops.h"
#include "platform/gl/state.h"
#include "platform/io/image_codec.h"

namespace vesk::test {
namespace {

// Null until the first GlContext call, and again after the environment's TearDown.
std::unique_ptr<gl::EglContext> context;

// Destroys the context after the last test.
class GlEnvironment : public ::testing::Environment {
 public:
  // Googletest runs this after the tests but before static destructors, so the context does not
  // linger until process exit.
  void TearDown() override { context.reset(); }
};

}  // namespace

gl::EglContext& GlContext() {
  if (!context) {
    static bool registered = false;
    // The flag is separate from the context: if a context is made again after TearDown, no second
    // environment is registered. Googletest takes ownership of the one passed to it.
    if (!registered) {
      ::testing::AddGlobalTestEnvironment(new GlEnvironment);
      registered = true;
    }
    context = gl::EglContext::CreateSurfaceless();
    if (!context) {
      std::fprintf(stderr, "no surfaceless EGL context: GL tests cannot run\n");
      std::abort();
    }
  }
  // Repeated on each call, because a test may have made another context current since.
  context->MakeCurrent();
  return *context;
}

void GlTest::SetUp() { GlContext(); }

Image ReadTexture(uint32_t texture, int width, int height) {
  Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  // Remembered and bound again at the end, so a read-back in the middle of a test leaves its
  // framebuffer binding as it was.
  const uint32_t previous = gl::state::boundFramebuffer();
  gl::Framebuffer framebuffer = gl::Framebuffer::Create();
  const gl::Texture wrapped = gl::Texture::Wrap(texture);
  // When attaching fails, the image keeps its size but stays all zero.
  if (gl::AttachTargets(framebuffer, wrapped, nullptr)) {
    gl::ReadPixelsRgba8(0, 0, width, height, image.rgba.data());
  }
  // Released before the old binding is restored, because GL falls back to framebuffer 0 when a
  // bound framebuffer is deleted.
  framebuffer.reset();
  gl::state::BindFramebuffer(previous);
  return image;
}

Image SolidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image image{width, height, {}};
  image.rgba.reserve(static_cast<size_t>(width) * height * 4);
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
  return image;
}

void WriteForReview(const std::string& name, const Image& image) {
  const char* dir = std::getenv("VESK_TEST_OUTPUT");
  if (dir == nullptr || image.empty()) return;
  std::filesystem::create_directories(dir);
  const std::vector<uint8_t> png = EncodePng(image);
  std::ofstream(std::filesystem::path(dir) / (name + ".png"), std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

::testing::AssertionResult ImagesNear(const std::string& name, const Image& actual, const Image& expected,
                                      int maxDiff, double maxMean) {
  // Sizes must match before the loops below, which use the coordinates of actual to index
  // expected.
  if (actual.width != expected.width || actual.height != expected.height) {
    return ::testing::AssertionFailure() << name << ": size " << actual.width << "x" << actual.height
                                         << ", expected " << expected.width << "x" << expected.height;
  }
  struct Worst {
    int diff, x, y;
  };
  std::vector<Worst> worst;
  Image diff{actual.width, actual.height, std::vector<uint8_t>(actual.rgba.size())};
  double sum = 0;
  int largest = 0;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const uint8_t* a = actual.pixel(x, y);
      const uint8_t* e = expected.pixel(x, y);
      int d = 0;
      for (int c = 0; c < 4; ++c) {
        const int dc = std::abs(a[c] - e[c]);
        d = std::max(d, dc);
        sum += dc;
        // Differences are shown four times as strong, so 10 becomes 40 and anything from 64 up
        // becomes 255. Alpha is written opaque to keep the picture visible; an alpha difference
        // still counts in the sum and the maximum.
        diff.pixel(x, y)[c] = c == 3 ? 255 : static_cast<uint8_t>(std::min(255, dc * 4));
      }
      largest = std::max(largest, d);
      // Only pixels over the limit are kept, so a failure on the mean alone may list none.
      if (d > maxDiff) worst.push_back({d, x, y});
    }
  }
  // The mean is per channel value, not per pixel: in a 2 by 2 image, one channel off by 8 gives 8
  // / 16 = 0.5. The lower bound of 1 avoids dividing by zero for empty images.
  const double mean = sum / std::max<size_t>(actual.rgba.size(), 1);
  if (largest <= maxDiff && mean <= maxMean) return ::testing::AssertionSuccess();
  std::sort(worst.begin(), worst.end(), [](const Worst& a, const Worst& b) { return a.diff > b.diff; });
  std::ostringstream out;
  out << name << ": max difference " << largest << " (limit " << maxDiff << "), mean " << mean << " (limit "
      << maxMean << ")";
  for (size_t i = 0; i < std::min<size_t>(worst.size(), 5); ++i) {
    const auto& w = worst[i];
    const uint8_t* a = actual.pixel(w.x, w.y);
    const uint8_t* e = expected.pixel(w.x, w.y);
    out << "\n  at (" << w.x << ", " << w.y << "): " << int(a[0]) << "," << int(a[1]) << "," << int(a[2]) << ","
        << int(a[3]) << " expected " << int(e[0]) << "," << int(e[1]) << "," << int(e[2]) << "," << int(e[3]);
  }
  WriteForReview(name + "-actual", actual);
  WriteForReview(name + "-expected", expected);
  WriteForReview(name + "-diff", diff);
  return ::testing::AssertionFailure() << out.str();
}

}  // namespace vesk::test

namespace vesk::gl {
// Googletest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of LiveCounts.
void PrintTo(const LiveCounts& c, std::ostream* out) {
  *out << "{textures " << c.textures << ", framebuffers " << c.framebuffers << ", renderbuffers " << c.renderbuffers
       << ", buffers " << c.buffers << ", vertex arrays " << c.vertexArrays << ", programs " << c.programs
       << ", shaders " << c.shaders << "}";
}
}  // namespace vesk::gl
