#pragma once

#include <array>

#include "generator/landmark_file.h"

namespace facemesh {

// Mirror twin of each landmark: the same feature on the other side of the face; points on
// the face's midline are their own twin.
const std::array<int, 106>& MirrorLandmarks();

// The host's normalised landmarks in the photo's pixels, y up.
Landmarks ToPixels(const HostFaceFile& face);

// The canonical face: the detected face turned upright (the pupil line horizontal), made
// exactly symmetric (every twin pair averaged with its mirror image about the face's
// midline, midline points put on it), with the origin between the pupils, x towards
// landmark 32 and y up, in the photo's pixels. A mouth that is shut or nearly so is
// opened to kMouthOpening of the outer lip height, so the mouth opening has an area in
// the layout. Last, the lower inner lip is pulled towards the upper one, as the engine
// does with every detected face.
Landmarks MakeCanonicalFace(const Landmarks& pixels);

// Inner lip gap of the canonical mouth, as a fraction of the outer lip height (87 to 93).
constexpr float kMouthOpening = 0.18f;

}  // namespace facemesh
