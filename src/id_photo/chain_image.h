#pragma once

#include <cstdint>
#include <string_view>

namespace VeskEditEngine::IDPhoto {

// The named pictures and masks that flow through the ID-photo chain. A stage reads some
// of them and writes others; the chain decides where each one lives.
enum class ChainImage : uint8_t {
  // Given to the chain from outside (never written by a stage).
  Source,      // the working image, after levels
  PersonMask,  // the host's person mask, prepared (white = person)
  BrushMask,   // the mask brush's extra person area (red)
  // Made by the stages, in chain order.
  Smoothed,     // skin smoothing and toning
  MadeUp,       // style makeup over the smoothed picture
  Retouched,    // face optimisation over the made-up picture
  Warped,       // the retouched picture after face reshaping
  WarpedMask,   // the person mask warped the same way
  Background,   // the warped picture with its background replaced
  Output,       // the displayed result: background, then the sticker over it
  StickerMask,  // the sticker alone on transparent black
  Final,        // the saved picture with its alpha (made on request only)
  kCount
};

inline constexpr int kChainImageCount = int(ChainImage::kCount);

// Size of the target an image needs: the picture's, or the person mask's (which the
// host chooses and may change).
enum class ChainImageSize : uint8_t { Picture, Mask };

constexpr ChainImageSize SizeOf(ChainImage image) {
  return image == ChainImage::PersonMask || image == ChainImage::WarpedMask ? ChainImageSize::Mask
                                                                            : ChainImageSize::Picture;
}

constexpr std::string_view NameOf(ChainImage image) {
  constexpr std::string_view names[] = {"source",     "personMask", "brushMask",  "smoothed",
                                        "madeUp",     "retouched",  "warped",     "warpedMask",
                                        "background", "output",     "stickerMask", "final"};
  return image < ChainImage::kCount ? names[int(image)] : std::string_view("?");
}

}  // namespace VeskEditEngine::IDPhoto
