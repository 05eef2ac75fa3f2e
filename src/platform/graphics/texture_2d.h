#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/gl/objects.h"
#include "platform/graphics/texture.h"
#include "platform/math/color.h"
#include "platform/math/vector.h"

namespace vesk {

// A CPU texture: pixels in memory (bottom row first) plus a GPU copy that Apply()
// brings up to date. An external texture wraps a GL texture made by someone else (a
// host's) and never deletes it; it has no CPU pixels.
class Texture2D final : public Texture {
 public:
  // A bad size gives an empty (0 x 0) texture and one log line. No mip chain is made
  // (textures are drawn at about their own size); `linear` has no effect either.
  Texture2D(int width, int height, TextureFormat format = TextureFormat::RGBA32, bool mipChain = false,
            bool linear = false);
  ~Texture2D() override;

  static std::unique_ptr<Texture2D> CreateExternalTexture(uint32_t nativeTexture, int width, int height,
                                                          TextureFormat format = TextureFormat::RGBA32);
  // Points an external texture at another GL texture.
  void UpdateExternalTexture(uint32_t nativeTexture);
  bool isExternal() const { return external_; }

  int width() const override { return width_; }
  int height() const override { return height_; }
  TextureFormat format() const { return format_; }

  // New size (and format); the pixels become transparent black. False for a bad size.
  bool Reinitialize(int width, int height);
  bool Reinitialize(int width, int height, TextureFormat format);

  // Coordinates outside the texture clamp on reads and are ignored on writes.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, const Color& color);
  std::vector<Color> GetPixels() const;
  std::vector<Color32> GetPixels32() const;
  // The array must hold width x height pixels; otherwise one log line and no change.
  void SetPixels(std::span<const Color> pixels);
  void SetPixels32(std::span<const Color32> pixels);

  std::span<uint8_t> GetRawTextureData() { return pixels_; }
  std::span<const uint8_t> GetRawTextureData() const { return pixels_; }
  // The bytes must fill the texture exactly.
  bool LoadRawTextureData(std::span<const uint8_t> bytes);

  // Uploads the CPU pixels to the GPU copy.
  void Apply();

  // Decodes a PNG or JPEG: the texture takes its size, becomes RGBA32 and is applied.
  // A file that does not decode leaves the texture unchanged and gives false.
  // `maxPixels` above 0 lowers the decoder's pixel budget (pictures from the app).
  bool LoadImage(std::span<const uint8_t> bytes, int64_t maxPixels = 0);
  // Empty on failure (for example an external texture, which has no CPU pixels).
  std::vector<uint8_t> EncodeToPNG() const;
  std::vector<uint8_t> EncodeToJPG(int quality = 75) const;

  // Copies `source` (pixels, from the bottom left) of the active render target into the
  // CPU pixels at (destX, destY). Call Apply() to upload. Parts outside either side are
  // clipped with a warning.
  void ReadPixels(const Rect& source, int destX, int destY);

  uint32_t nativeTextureId() override;

 protected:
  void OnSamplingChanged() override;

 private:
  Texture2D() = default;
  size_t offsetOf(int x, int y) const;
  bool UploadTexture();

  int width_ = 0, height_ = 0;
  TextureFormat format_ = TextureFormat::RGBA32;
  bool external_ = false;
  bool dirty_ = true;  // the GPU copy is behind the CPU pixels
  std::vector<uint8_t> pixels_;
  gl::Texture texture_;
};

}  // namespace vesk
