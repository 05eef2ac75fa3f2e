#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/io/image.h"
#include "platform/math/vector.h"

namespace face_test {

using vesk::Vector2;
using Points = std::vector<Vector2>;

// The editor sample's faces (a real detection on a 512 x 512 portrait, and its mirror
// image), in canvas pixel space of that picture.
constexpr int kPortraitSize = 512;
Points PortraitLandmarks(int face = 0);

// The canonical face the tables were built from (tools/facemesh/data/canonical_face.txt).
Points CanonicalLandmarks();

// Where a point of the canonical face lands in the face mesh's layout.
Vector2 CanonicalToUV(Vector2 p);

// The 612 extended points of a face (CalExtendPoints must succeed).
Points Extended(const Points& landmarks);

// `points` turned by `degrees` about `centre`.
Points Turned(const Points& points, Vector2 centre, double degrees);

// Twice the signed area: negative for a clockwise triangle.
double Cross(Vector2 a, Vector2 b, Vector2 c);

// Writes a review picture into $VESK_TEST_OUTPUT (or out/ of the source tree).
void WriteReviewImage(const std::string& name, const vesk::Image& image);

// A blank RGBA picture.
vesk::Image BlankImage(int width, int height, uint8_t grey = 0);

}  // namespace face_test
