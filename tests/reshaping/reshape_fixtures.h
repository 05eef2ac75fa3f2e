#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "platform/io/image.h"
#include "platform/math/vector.h"

namespace vesk {
class RenderTexture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {
class IDPhotoDeformation;
}

// Fixtures of the reshaping tests: real landmarks (the sample portrait's, its mirror, the
// same face turned), pictures, and the stage prepared and run as the ID-photo chain does.
namespace reshape_test {

using vesk::Image;
using vesk::Vector2;
using Points = std::vector<Vector2>;

constexpr int kPortraitSize = 512;

// The sample portrait's 106 landmarks (face 0) or its mirror image (face 1), in canvas
// pixel space of a w x h picture.
Points SampleLandmarks(int face, int w = kPortraitSize, int h = kPortraitSize);
// `points` turned by `degrees` counter-clockwise about the pupils' midpoint.
Points Turned(const Points& points, float degrees);
VeskEditEngine::VeskFaceFeature FaceOf(const Points& landmarks);

// The sample portrait; nothing (with the reason) when it has not been fetched.
std::optional<Image> SamplePortrait(std::string& why);
// A w x h picture with detail everywhere (smooth colour ramps and a fine checker), so a
// moved pixel shows.
Image Pattern(int w, int h);
// A picture that is the grey level of `mask`'s red channel.
Image GreyOf(const Image& mask);

// Largest channel difference, and the number of pixels differing by more than `tolerance`.
int MaxDifference(const Image& a, const Image& b);
size_t CountDifferent(const Image& a, const Image& b, int tolerance);

std::unique_ptr<vesk::Texture2D> Upload(const Image& image);
Image ReadBack(vesk::RenderTexture& target);
void WriteForReview(const std::string& name, const Image& image);

// The reshaping stage prepared for one face over a picture, with its three masks loaded
// from the built-in resources, and a person mask (white where none is given).
class WarpRig {
 public:
  WarpRig(const Image& picture, const VeskEditEngine::VeskFaceFeature& face, const Image* personMask = nullptr);
  ~WarpRig();

  VeskEditEngine::IDPhoto::IDPhotoDeformation& stage();
  bool masksLoaded() const;

  struct Result {
    Image picture, mask;
  };
  // Records the stage into a command list and runs it through a camera over the picture.
  Result Run();
  // The warp mesh's vertices after the picture material's vertex stage, in picture pixels.
  Points WarpedVertices();
  // The same mesh's vertices as built (undistorted), in picture pixels.
  Points RestVertices();

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
};

}  // namespace reshape_test
