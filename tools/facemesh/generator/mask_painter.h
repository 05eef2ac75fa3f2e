#pragma once

#include <array>
#include <cstddef>

#include "generator/face_mesh_builder.h"
#include "platform/io/image.h"

namespace facemesh {

// The three face mask images in the face mesh's layout (size x size, RGBA, bottom row
// first), one feathered region per channel, alpha 255:
//   mask1 R face skin (inside the contour and the forehead arc, without brows, eyes,
//           nostrils and lips)
//   mask2 R under the eyes, G nasolabial folds and outer eye-corner lines, B T-zone
//           (forehead centre, nose bridge, chin)
//   mask3 R lips, G teeth and inner mouth, B eyes
// Regions are drawn in the canonical face's pixels, so feathering is even on the face
// whatever the layout's stretch.
std::array<vesk::Image, 3> PaintMasks(const Landmarks& canonical, const FaceMeshTables& face, int size);

}  // namespace facemesh
