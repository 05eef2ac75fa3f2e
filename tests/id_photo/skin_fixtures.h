#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "face_model/vesk_face_feature.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/render_texture.h"
#include "platform/graphics/texture_2d.h"
#include "platform/io/image.h"
#include "platform/math/vector.h"

namespace VeskEditEngine::IDPhoto {
class IDPhotoFaceOptimize;
class IDPhotoSoftSkin;
}  // namespace VeskEditEngine::IDPhoto

// Fixtures of the skin-smoothing and face-optimisation tests: a synthetic face with known
// regions, the real sample portrait, the GPU set-up the ID-photo component makes for the
// two stages, and the measures the quality tests use.
namespace skin_test {

using vesk::Image;

// A per-pixel map of one picture's size, bottom row first.
struct Map {
  int width = 0, height = 0;
  std::vector<float> v;
  Map() = default;
  Map(int w, int h, float fill = 0) : width(w), height(h), v(size_t(w) * h, fill) {}
  float& at(int x, int y) { return v[size_t(y) * width + x]; }
  float at(int x, int y) const { return v[size_t(y) * width + x]; }
};
using Region = std::vector<bool>;

// The face mask regions at picture resolution (0..1) and region sets derived from them.
struct FaceRegions {
  Map skin;                            // mask 1 red
  Map underEye, folds, tZone;          // mask 2 red, green, blue
  Map lips, teeth, eyes;               // mask 3 red, green, blue
  Region outsideMask;                  // far from every face-mask texel that is not 0
  Region skinInterior;                 // skin well inside the mask, away from features
  Region featureEdges;                 // a band along the edges of eyes, brows and lips
};

struct Face {
  Image picture;
  Image faceMask;  // three panels side by side, as the scene renders it
  FaceRegions regions;
  VeskEditEngine::VeskFaceFeature faceData;  // landmarks and extended points (when known)
  std::unique_ptr<vesk::Mesh> mesh;          // the face mesh in canvas pixel space
  std::vector<vesk::Vector2> spots;          // centres of synthetic dark spots
  std::vector<vesk::Vector2> shine;          // centres of synthetic T-zone highlights
  std::vector<vesk::Vector2> veinCentres;    // centres of synthetic red veins
  std::vector<vesk::Vector2> veins;          // the vein pixels
  vesk::Rect analysisRect;                   // normalised face rectangle for the analyser
};

// What the synthetic face carries besides skin texture and features.
struct Blemishes {
  bool spots = false, shine = false, darkCircles = false, folds = false, veins = false;
};

// A synthetic N x N face laid out in the canonical face layout (the face mesh maps it onto
// itself), drawn from the face-mask images so every region is known. Nothing when the
// mask images are not available.
std::optional<Face> SyntheticFace(int size, Blemishes blemishes);

// The sample portrait with its real landmarks, face mesh and a face mask rendered
// through the mesh. Nothing (with the reason in `why`) when the sample is missing.
std::optional<Face> PortraitFace(std::string& why);

// The GPU state the ID-photo component gives the two stages: the picture as a render
// target, its 400-wide bilateral and blurred copies, the face mask and a camera over the
// picture for mesh drawing.
class StageRig {
 public:
  explicit StageRig(const Face& face);
  ~StageRig();

  int width() const { return width_; }
  int height() const { return height_; }
  vesk::RenderTexture& source() { return *source_; }
  vesk::RenderTexture& bilateral() { return *bilateral_; }
  vesk::RenderTexture& blurred() { return *blurred_; }
  vesk::Texture2D& faceMask() { return *faceMask_; }
  float blurWidth() const;

  // A stage prepared as the component does it, analyser results included.
  void PrepareSoftSkin(VeskEditEngine::IDPhoto::IDPhotoSoftSkin& stage);
  void PrepareFaceOptimize(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage);

  // The picture after the stage with the given settings (property, strength).
  Image RunSoftSkin(VeskEditEngine::IDPhoto::IDPhotoSoftSkin& stage);
  Image RunFaceOptimize(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage);
  // The same as the chain records it when the stage draws in place over its input.
  Image RunFaceOptimizeInPlace(VeskEditEngine::IDPhoto::IDPhotoFaceOptimize& stage);

 private:
  struct Gpu;
  std::unique_ptr<Gpu> gpu_;
  const Face& face_;
  int width_, height_;
  std::unique_ptr<vesk::RenderTexture> source_, bilateral_, blurred_;
  std::unique_ptr<vesk::Texture2D> faceMask_;
};

// --- Measures (picture luminance Y in 0..255) -------------------------------------------

float Luma(const Image& image, int x, int y);
float Saturation(const Image& image, int x, int y);  // (max - min) / max, 0..1
// Sum of squared differences between Y and its Gaussian blur (sigma 2 px) over a region.
double HighFrequencyEnergy(const Image& image, const Region& region);
// Sum of squared luminance gradients (central differences) over a region.
double GradientEnergy(const Image& image, const Region& region);
// Mean of each colour channel over a region.
vesk::Vector3 MeanColour(const Image& image, const Region& region);
// Mean of f(x, y) over a region.
double Mean(const Region& region, int width, const std::function<double(int, int)>& f);
// Largest channel difference between two pictures over a region (all pixels if empty).
int MaxDifference(const Image& a, const Image& b, const Region& region = {});
// Pixels of a map at or above a level.
Region Above(const Map& map, float level);
Region And(const Region& a, const Region& b);
size_t Count(const Region& region);

// Pictures side by side, for review.
Image SideBySide(const Image& a, const Image& b);
// A w x h part from (x, y) (bottom left), each pixel repeated `zoom` times, for review.
Image Crop(const Image& image, int x, int y, int w, int h, int zoom = 1);

}  // namespace skin_test
