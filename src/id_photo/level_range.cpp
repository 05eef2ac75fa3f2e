/*
 * Measures how dark and how bright a picture gets, per colour channel and in luminance, on a 0 to
 * 255 scale. CalculateLevelRange shrinks a large picture, reads it back and passes the pixels to
 * LevelRangeFromPixels, which builds histograms, averages the two ends of each and widens pairs
 * that lie too close. An end with too few pixels keeps its default of 0 or 255.
 */
#include "id_photo/level_range.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"
#include "platform/graphics/render_target_scope.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/vesk_logger.h"

namespace VeskEditEngine::IDPhoto {

namespace {

using Histogram = std::array<int64_t, 256>;

// Mean of the first bins (in the order `bins` gives) whose count reaches `threshold`,
// rounded up; nothing when the threshold is not reached.
template <class Bins>
std::optional<int32_t> MeanOfTail(const Histogram& hist, int64_t threshold, Bins bins) {
  // The bin that reaches the threshold counts in full. With threshold 10 and counts 4, 3, 5 in
  // bins 0, 1, 2 the count stops at 12, and 13 / 12 rounds up to 2.
  int64_t count = 0;
  double sum = 0;
  for (int i : bins) {
    count += hist[i];
    sum += double(i) * double(hist[i]);
    if (count >= threshold) return int32_t(std::ceil(sum / double(count)));
  }
  return std::nullopt;
}

// `to` is included, as end() lies one step past it; the steps must land on that value exactly,
// since only != stops the loop.
struct Range {
  int from, to, step;
  struct It {
    int v, step;
    int operator*() const { return v; }
    It& operator++() { v += step; return *this; }
    bool operator!=(const It& o) const { return v != o.v; }
  };
  It begin() const { return {from, step}; }
  It end() const { return {to + step, step}; }
};

// A pair closer than this is not stretched: the range would amplify noise.
void WidenNarrow(int32_t& lo, int32_t& hi) {
  // A flat picture with lo = hi = 100 becomes 0..255, as does 100..109, while 100..110 stays.
  if (hi - lo <= 9) {
    lo = 0;
    hi = 255;
  }
}

}  // namespace

vesk::Color LevelRange::MinRGBA() const { return {MinR / 255.0f, MinG / 255.0f, MinB / 255.0f, MinA / 255.0f}; }
vesk::Color LevelRange::MaxRGBA() const { return {MaxR / 255.0f, MaxG / 255.0f, MaxB / 255.0f, MaxA / 255.0f}; }

LevelRange LevelRangeFromPixels(std::span<const vesk::Color32> pixels) {
  LevelRange r;
  Histogram red{}, green{}, blue{}, luma{};
  for (const vesk::Color32& c : pixels) {
    ++red[c.r];
    ++green[c.g];
    ++blue[c.b];
    // Integer weights that add up to 65536.
    ++luma[(46871u * c.g + 13933u * c.r + 4732u * c.b) >> 16];
  }
  // One percent, but at least 10: 250000 pixels give 2500, 600 pixels give 10 rather than 6.
  const int64_t threshold = std::max<int64_t>(10, int64_t(float(pixels.size()) / 100.0f));

  // Luminance: the lower tail looks at 0..127, the upper one at 255..129.
  if (auto v = MeanOfTail(luma, threshold, Range{0, 127, 1})) r.MinA = *v;
  if (auto v = MeanOfTail(luma, threshold, Range{255, 129, -1})) r.MaxA = *v;

  // Colour channels, each settled once its own tail holds enough pixels.
  if (auto v = MeanOfTail(red, threshold, Range{0, 254, 1})) r.MinR = *v;
  if (auto v = MeanOfTail(green, threshold, Range{0, 254, 1})) r.MinG = *v;
  if (auto v = MeanOfTail(blue, threshold, Range{0, 254, 1})) r.MinB = *v;
  if (auto v = MeanOfTail(red, threshold, Range{255, 1, -1})) r.MaxR = *v;
  if (auto v = MeanOfTail(green, threshold, Range{255, 1, -1})) r.MaxG = *v;
  if (auto v = MeanOfTail(blue, threshold, Range{255, 1, -1})) r.MaxB = *v;

  WidenNarrow(r.MinR, r.MaxR);
  WidenNarrow(r.MinG, r.MaxG);
  WidenNarrow(r.MinB, r.MaxB);
  WidenNarrow(r.MinA, r.MaxA);
  return r;
}

LevelRange CalculateLevelRange(vesk::Texture& origTexture, int maxTextureWH) {
  float w = float(origTexture.width()), h = float(origTexture.height());
  // Only shrinks, keeping the aspect: with a limit of 1000, 4000 x 3000 becomes 1000 x 750.
  if (w > h && w > float(maxTextureWH)) {
    h = h * float(maxTextureWH) / w;
    w = float(maxTextureWH);
  } else if (h > float(maxTextureWH)) {
    w = w * float(maxTextureWH) / h;
    h = float(maxTextureWH);
  }
  const int width = int(w), height = int(h);
  const vesk::TemporaryRenderTexture small(width, height);
  if (!small) {
    VeskLogger::LogError("CalculateLevelRange: cannot measure a " + std::to_string(origTexture.width()) + " x " +
                         std::to_string(origTexture.height()) + " picture; levels left as they are");
    return {};
  }
  // Declared after `small`, so it is destroyed first and the former target is active again before
  // `small` goes.
  const vesk::ActiveTargetScope restore(vesk::RenderTexture::active());
  vesk::Graphics::Blit(&origTexture, small.get());
  vesk::Texture2D pixels(width, height);
  vesk::RenderTexture::SetActive(small.get());
  pixels.ReadPixels({0, 0, float(width), float(height)}, 0, 0);
  const std::vector<vesk::Color32> colors = pixels.GetPixels32();
  return LevelRangeFromPixels(colors);
}

}  // namespace VeskEditEngine::IDPhoto
