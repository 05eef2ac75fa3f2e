// Size fitting and small value helpers of EditExtensionMethold (no GPU work).
#include "algorithms/edit_extension_methold.h"

#include <cmath>
#include <limits>
#include <string>

#include "platform/log/vesk_logger.h"

namespace VeskEditEngine {
namespace {

// Saturating conversion: NaN gives 0, values beyond the range its end.
int32_t ToInt32(double value) {
  // NaN has to be caught first: it fails both comparisons below and would reach a cast whose
  // result is undefined.
  if (std::isnan(value)) return 0;
  if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  // In range here, so the cast is defined. It drops the fraction toward zero: 2.9 gives 2 and -2.9
  // gives -2.
  return static_cast<int32_t>(value);
}

const char* FormatName(vesk::RenderTextureFormat format) {
  switch (format) {
    case vesk::RenderTextureFormat::ARGB32: return "ARGB32";
    case vesk::RenderTextureFormat::ARGBHalf: return "ARGBHalf";
    case vesk::RenderTextureFormat::ARGBFloat: return "ARGBFloat";
    case vesk::RenderTextureFormat::R8: return "R8";
    case vesk::RenderTextureFormat::RHalf: return "RHalf";
    case vesk::RenderTextureFormat::RFloat: return "RFloat";
  }
  return "Unknown";
}

}  // namespace

// True rounds, false floors. For 2.5 rounding gives 2, for 3.5 it gives 4; flooring -0.5 gives -1,
// where a plain cast would give 0.
vesk::Vector2Int EditExtensionMethold::ToVectorInt(vesk::Vector2 vector, bool roundOrFloor) {
  // nearbyint rounds halves to even in the default rounding mode.
  auto convert = [roundOrFloor](float v) { return ToInt32(roundOrFloor ? std::nearbyint(v) : std::floor(v)); };
  return {convert(vector.x), convert(vector.y)};
}

vesk::Vector2 EditExtensionMethold::ToVectorFloat(vesk::Vector2Int vector) {
  return {static_cast<float>(vector.x), static_cast<float>(vector.y)};
}

// Only ever shrinks, keeping the aspect ratio: 4000x3000 with a limit of 2000 becomes 2000x1500.
// Squares take the second branch, and a size already within the limit comes back unchanged.
vesk::Vector2 EditExtensionMethold::SizeWithMaxSideLength(vesk::Vector2 size, float maxLength) {
  if (size.x > size.y && size.x > maxLength) return {maxLength, size.y * maxLength / size.x};
  if (size.x <= size.y && size.y > maxLength) return {size.x * maxLength / size.y, maxLength};
  return size;
}

vesk::Vector2Int EditExtensionMethold::IntSizeWithMaxSideLength(vesk::Vector2 size, float maxLength) {
  const vesk::Vector2 fitted = SizeWithMaxSideLength(size, maxLength);
  // Truncates instead of rounding, so the result never exceeds the fitted size. A very thin side
  // can drop to 0: 4000x1 with a limit of 1000 gives 1000x0.
  return {ToInt32(fitted.x), ToInt32(fitted.y)};
}

// Unlike SizeWithMaxSideLength this also enlarges: 100x50 with 200 becomes 200x100.
vesk::Vector2 EditExtensionMethold::SizeWithFixedMaxSideLength(vesk::Vector2 size, float fixedmaxLength) {
  if (size.x > size.y) return {fixedmaxLength, size.y * fixedmaxLength / size.x};
  // Nothing to scale when the longer side is not positive (it would divide by zero).
  if (!(size.y > 0)) return size;
  return {size.x * fixedmaxLength / size.y, fixedmaxLength};
}

float EditExtensionMethold::Luminance(vesk::Color color) {
  // The weights add up to 1, so a grey keeps its own value; alpha plays no part.
  return 0.299f * color.r + 0.587f * color.g + 0.114f * color.b;
}

std::string EditExtensionMethold::MemorySize(std::span<const uint8_t> bt) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
  // 128 bits wide because the multiplication by 200 below could overflow 64 bits for huge counts.
  const unsigned __int128 count = bt.size();
  int unit = 0;
  while (unit < 6 && count >= (static_cast<unsigned __int128>(1) << (10 * (unit + 1)))) ++unit;
  // Hundredths of the unit, halves away from zero, in exact integer arithmetic (no
  // locale, no binary rounding of the tie).
  const unsigned __int128 scale = static_cast<unsigned __int128>(1) << (10 * unit);
  // Adding half the divisor rounds to nearest. For 1536 bytes, unit is 1 and scale 1024: (307200 +
  // 1024) / 2048 gives 150, printed as "1.50 KB".
  const unsigned __int128 hundredths = (count * 200 + scale) / (2 * scale);
  const auto whole = static_cast<uint64_t>(hundredths / 100);
  const auto fraction = static_cast<unsigned>(hundredths % 100);
  // Without the padding zero, 105 hundredths would print as "1.5" instead of "1.05".
  return std::to_string(whole) + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction) + " " + kUnits[unit];
}

vesk::TextureFormat EditExtensionMethold::ConvertToTextureFormat(vesk::RenderTextureFormat textureFormat) {
  switch (textureFormat) {
    case vesk::RenderTextureFormat::ARGB32: return vesk::TextureFormat::RGBA32;
    case vesk::RenderTextureFormat::ARGBHalf: return vesk::TextureFormat::RGBAHalf;
    case vesk::RenderTextureFormat::ARGBFloat: return vesk::TextureFormat::RGBAFloat;
    case vesk::RenderTextureFormat::R8: return vesk::TextureFormat::R8;
    default:
      // RHalf and RFloat have no case above and end up here. The caller still gets a format, and
      // only the log tells it apart from a real ARGB32 match.
      VeskLogger::Log(std::string("ExtensionMethold ConvertToTextureFormat, Unsupported RenderTextureFormat ") +
                      FormatName(textureFormat) + " return .ARGB32 ");
      return vesk::TextureFormat::RGBA32;
  }
}

}  // namespace VeskEditEngine
