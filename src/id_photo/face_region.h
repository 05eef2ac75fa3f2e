#pragma once

#include <memory>
#include <vector>

#include "platform/math/vector.h"

namespace vesk {
class CommandBuffer;
class Material;
class Mesh;
class RenderTexture;
class Texture;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// The face-bound stages draw only over the face: these say where that is and copy just
// that part of a picture.

// The bounds of a face mesh (canvas pixels, origin at the picture's centre) in the uv of
// a width x height picture (from the bottom left); empty for an empty mesh.
vesk::Rect FaceBoundsUV(const vesk::Mesh& faceMesh, int width, int height);

// Whole pixels of a w x h target around a uv region, widened by `margin` pixels and
// clipped to the target; empty when the region is empty.
vesk::Rect PixelsAround(const vesk::Rect& uv, int w, int h, int margin);

// Whole pixels of a w x h target covered by `points` (canvas pixels, origin at the
// picture's centre), widened by `margin` and clipped; empty when they miss the target.
vesk::Rect PixelsCovering(const std::vector<vesk::Vector3>& points, int w, int h, int margin);

// The pixels of a w x h target outside `inner` (pixels, inside the target), as up to
// four strips: below, above, left and right of it.
std::vector<vesk::Rect> PixelsOutside(const vesk::Rect& inner, int w, int h);

// Records exact copies of pixels between pictures. Its material is read when the list
// runs: one list may hold several region copies of one copier, but one window copy only.
class PixelRegionCopy {
 public:
  static constexpr const char* kShaderName = "VeskEditEngine/IDPhoto/Shader/PixelCopy";

  PixelRegionCopy();
  ~PixelRegionCopy();

  // `pixels` of `from` into the same pixels of `to` (same size); an empty region copies
  // the whole.
  void Record(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
              const vesk::Rect& pixels) const;
  // All of `to` from the window of `from` whose bottom-left corner is `origin` (pixels);
  // false, nothing recorded, without the copy shader.
  bool RecordWindow(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
                    vesk::Vector2 origin) const;
  // The reverse: all of `from` into the pixels `window` of `to`; false without the shader.
  bool RecordIntoWindow(vesk::CommandBuffer& commands, vesk::Texture* from, vesk::RenderTexture* to,
                        const vesk::Rect& window) const;

 private:
  std::unique_ptr<vesk::Material> material_;
};

}  // namespace VeskEditEngine::IDPhoto
