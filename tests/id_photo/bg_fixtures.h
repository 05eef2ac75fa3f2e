// Shared pieces of the background and sticker tests: a temporary folder for mask and
// sticker files, uploads and read-backs, and the synthetic person composite.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/file_system.h"
#include "platform/io/image.h"
#include "platform/io/image_file.h"
#include "support/gl_test_context.h"

namespace VeskEditEngine::IDPhoto::test {

inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A GL test with its own temporary folder.
class FolderTest : public vesk::test::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    folder_ = (std::filesystem::temp_directory_path() / ("vesk-bg-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
    ASSERT_TRUE(vesk::FileSystem::CreateDirectories(folder_));
  }
  void TearDown() override { vesk::FileSystem::DeleteDirectory(folder_); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string WritePng(const std::string& name, const vesk::Image& image) const {
    EXPECT_TRUE(vesk::ImageFile::WritePng(Path(name), image));
    return Path(name);
  }
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    EXPECT_TRUE(vesk::FileSystem::WriteFile(Path(name), bytes));
    return Path(name);
  }

  std::string folder_;
};

inline std::unique_ptr<vesk::Texture2D> Upload(const vesk::Image& image) {
  auto texture = std::make_unique<vesk::Texture2D>(image.width, image.height);
  EXPECT_TRUE(texture->LoadRawTextureData(image.rgba));
  texture->Apply();
  return texture;
}

// A render target holding `image`.
inline std::unique_ptr<vesk::RenderTexture> TargetWith(const vesk::Image& image) {
  auto target = std::make_unique<vesk::RenderTexture>(image.width, image.height);
  std::unique_ptr<vesk::Texture2D> texture = Upload(image);
  vesk::Graphics::Blit(texture.get(), target.get());
  vesk::RenderTexture::SetActive(nullptr);
  return target;
}

inline vesk::Image ReadBack(vesk::RenderTexture& target) {
  return vesk::test::ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

// Channel `c` of every pixel, in 0..1.
inline std::vector<float> Channel(const vesk::Image& image, int c) {
  std::vector<float> values(size_t(image.width) * image.height);
  for (size_t i = 0; i < values.size(); ++i) values[i] = image.rgba[i * 4 + c] / 255.0f;
  return values;
}

inline double MeanAbsoluteError(const std::vector<float>& a, const std::vector<float>& b) {
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
  return sum / double(a.size());
}

// A grey opaque mask image from coverage values (bottom row first).
inline vesk::Image GreyImage(int width, int height, const std::vector<float>& coverage) {
  vesk::Image image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  for (size_t i = 0; i < coverage.size(); ++i) {
    const uint8_t v = ToByte(coverage[i]);
    image.rgba[i * 4 + 0] = image.rgba[i * 4 + 1] = image.rgba[i * 4 + 2] = v;
    image.rgba[i * 4 + 3] = 255;
  }
  return image;
}

// A person pasted on a plain background with a known soft alpha: head, neck and
// shoulders of different colours, the outline feathered over about three pixels, the
// person's colours slightly shaded so they are not flat.
struct Composite {
  int width = 0, height = 0;
  vesk::Image picture;
  std::vector<float> alpha;  // bottom row first
  vesk::Color background;
};

inline Composite MakePersonComposite(int width, int height, vesk::Color background) {
  Composite c{width, height, vesk::Image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)},
              std::vector<float>(size_t(width) * height), background};
  const float w = float(width), h = float(height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      // Signed distances (negative inside), in pixels.
      const float hx = (px - 0.5f * w) / (0.2f * w), hy = (py - 0.62f * h) / (0.2f * h);
      const float head = (std::sqrt(hx * hx + hy * hy) - 1.0f) * 0.2f * std::min(w, h);
      const float sx = (px - 0.5f * w) / (0.42f * w), sy = (py - 0.0f) / (0.3f * h);
      const float shoulders = (std::sqrt(sx * sx + sy * sy) - 1.0f) * 0.3f * std::min(w, h);
      const float neck = std::max(std::abs(px - 0.5f * w) - 0.07f * w, py - 0.5f * h);
      const float d = std::min({head, shoulders, neck});
      const float a = std::clamp(0.5f - d / 3.0f, 0.0f, 1.0f);
      const float shade = 0.9f + 0.1f * (py / h);
      vesk::Color person =
          shoulders < std::min(head, neck) ? vesk::Color{0.18f, 0.2f, 0.32f, 1} : vesk::Color{0.86f, 0.66f, 0.56f, 1};
      person = {person.r * shade, person.g * shade, person.b * shade, 1};
      const size_t i = size_t(y) * width + x;
      c.alpha[i] = a;
      uint8_t* p = c.picture.pixel(x, y);
      p[0] = ToByte(a * person.r + (1 - a) * background.r);
      p[1] = ToByte(a * person.g + (1 - a) * background.g);
      p[2] = ToByte(a * person.b + (1 - a) * background.b);
      p[3] = 255;
    }
  }
  return c;
}

// What a segmentation at 1/`factor` of the size gives when scaled back up: the alpha
// averaged over factor x factor blocks (thresholded at one half when `binary`), each block
// one flat value.
inline std::vector<float> BlockyMask(const Composite& c, int factor, bool binary) {
  std::vector<float> mask(c.alpha.size());
  for (int by = 0; by < c.height; by += factor) {
    for (int bx = 0; bx < c.width; bx += factor) {
      double sum = 0;
      int n = 0;
      for (int y = by; y < std::min(by + factor, c.height); ++y)
        for (int x = bx; x < std::min(bx + factor, c.width); ++x, ++n) sum += c.alpha[size_t(y) * c.width + x];
      float v = float(sum / n);
      if (binary) v = v >= 0.5f ? 1.0f : 0.0f;
      for (int y = by; y < std::min(by + factor, c.height); ++y)
        for (int x = bx; x < std::min(bx + factor, c.width); ++x) mask[size_t(y) * c.width + x] = v;
    }
  }
  return mask;
}

}  // namespace VeskEditEngine::IDPhoto::test
