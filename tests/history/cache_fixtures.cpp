/*
 * Gives the history tests a scratch folder and a running engine, and converts between CPU pictures
 * and GPU textures. `SetUp` makes the engine current and clears the folder; `TearDown` undoes this
 * after pending writes have ended. The picture makers are deterministic, so a test can rebuild the
 * expected pixels and compare them with what `Pixels` reads back.
 */
#include "cache_fixtures.h"

#include <filesystem>
#include <random>

#include "history/texture_saver.h"
#include "platform/graphics/graphics.h"

namespace VeskEditEngine::Common::test {

void CacheTest::SetUp() {
  GlTest::SetUp();
  runtimeScope.emplace(runtime);
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  // Suite and test name together keep tests out of each other's folders. Leftovers of an earlier
  // run are deleted before the test starts.
  const std::filesystem::path folder = std::filesystem::path(VESK_BINARY_DIR) / "test-scratch" / "history" /
                                       (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::remove_all(folder);
  root = folder.string() + "/";
}

void CacheTest::TearDown() {
  // Must come before the folder is deleted, or a late write could still be using it, and before
  // the engine stops being current.
  TextureSaver::Instance().WaitForWritesUnder(root);
  runtimeScope.reset();
  std::filesystem::remove_all(root);
}

std::unique_ptr<vesk::Texture2D> TextureOf(const vesk::Image& image) {
  auto texture = std::make_unique<vesk::Texture2D>(image.width, image.height);
  texture->LoadRawTextureData(image.rgba);
  texture->Apply();
  return texture;
}

std::unique_ptr<vesk::RenderTexture> TargetOf(const vesk::Image& image) {
  auto target = std::make_unique<vesk::RenderTexture>(image.width, image.height);
  const auto texture = TextureOf(image);
  vesk::Graphics::Blit(texture.get(), target.get());
  // Leaves no render target active, so the caller's next drawing does not land in this one by
  // accident.
  vesk::RenderTexture::SetActive(nullptr);
  return target;
}

vesk::Image Solid(int width, int height, vesk::Color32 c) {
  return vesk::test::SolidImage(width, height, c.r, c.g, c.b, c.a);
}

vesk::Image Quadrants(int width, int height) {
  vesk::Image image = Solid(width, height, {});
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool right = x >= width / 2, top = y >= height / 2;
      uint8_t* p = image.pixel(x, y);
      p[0] = right ? 230 : 20;
      p[1] = top ? 210 : 40;
      // Equal in diagonally opposite quadrants, while red separates left from right and green low
      // rows from high ones.
      p[2] = right == top ? 180 : 60;
      // At width 4 the columns get 255, 192, 128 and 64. Since x stays below the width, alpha does
      // not reach 0.
      p[3] = static_cast<uint8_t>(255 - 255 * x / width);
    }
  }
  return image;
}

vesk::Image Noise(int width, int height, uint32_t seed) {
  vesk::Image image = Solid(width, height, {0, 0, 0, 255});
  // This generator treats seed 0 like seed 1; adding 1 keeps those two apart.
  std::minstd_rand random(seed + 1);
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    if (i % 4 != 3) image.rgba[i] = static_cast<uint8_t>(random() >> 7);
  }
  return image;
}

vesk::Image Pixels(vesk::RenderTexture& target) {
  return vesk::test::ReadTexture(target.nativeTextureId(), target.width(), target.height());
}

}  // namespace VeskEditEngine::Common::test
