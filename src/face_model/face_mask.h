#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io/image.h"
#include "platform/math/vector.h"

// The face mask: one render target with three panels side by side, panel i the whole
// picture at reduced size with mask image i + 1 drawn onto every face through the face
// meshes. Shaders read it as "_MaskTex".
//
// The three mask images are authored in the face mesh's canonical layout
// (DefaultFaceData::uvs) by tools/facemesh: smooth, feathered region maps, 0 outside a
// region and 1 well inside it, one region per channel, alpha 1 everywhere.
//   mask1  red    face skin: forehead to chin inside the contour, without brows, eyes,
//                 nostrils and lips                      green, blue: 0
//   mask2  red    under the eyes (bags and dark circles)
//          green  nasolabial folds and the lines at the outer eye corners
//          blue   T-zone: forehead centre, nose bridge and chin
//   mask3  red    lips (outer contour minus the mouth opening)
//          green  teeth and inner mouth (inside the inner lip contour)
//          blue   eyes (inside the eye contours)
namespace VeskEditEngine {

// Resource paths of the mask images, as the scene names them.
constexpr std::array<std::string_view, 3> kFaceMaskImagePaths = {
    "Common/Textures/Mask/mask1", "Common/Textures/Mask/mask2", "Common/Textures/Mask/mask3"};

// The file a resource path of an image stands for among the built-in resources:
// "textures/" + path + ".png".
std::string FaceMaskImageFile(std::string_view path);

// Mask image `index` (0..2) decoded from the built-in resources; nothing (and one log
// line) when it is missing or unreadable or the index is out of range.
std::optional<vesk::Image> LoadFaceMaskImage(int index);

// Size of the face mask for a working image of W x H: panels p = min(floor(W / 2), 200)
// wide and h = floor(p * H / W) high, the whole mask 3p x h. A size without area gives 0.
struct FaceMaskSize {
  int panelWidth = 0;
  int height = 0;
  int width() const { return 3 * panelWidth; }
  bool operator==(const FaceMaskSize&) const = default;
};
FaceMaskSize ComputeFaceMaskSize(vesk::Vector2Int orgTextureSize);

}  // namespace VeskEditEngine
