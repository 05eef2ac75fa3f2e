#pragma once

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reshaping/face_deformation_para.h"
#include "platform/math/vector.h"

namespace vesk {
class Material;
class Mesh;
class Texture;
class Texture2D;
}  // namespace vesk

namespace VeskEditEngine::IDPhoto {

// Looks a shader parameter name up as an id (shared with the owning stage).
using ShaderPropertyIdLoader = std::function<int(std::string_view)>;

// What the warp shader needs for one face: the 281-vertex warp mesh over the face and its
// surroundings, and one material holding the face's geometry (eye, brow, nose and mouth
// axes as lines, key points, radii), the control points of the point table and the
// stretch table. Built once from the face's 277 reshaping points (pixels from the
// picture's lower left corner); the reshaping floats are set on `DeformationMaterial`.
//
// Construction raises std::invalid_argument for a point table that lacks one of the
// three required keys, names a point outside 0..276, or has more control points than
// the warp shader takes. A face whose geometry is unusable (non-finite, pupils 1 pixel
// or less apart, a face a few pixels small) builds, but `usable()` is false: the stage
// then leaves the picture unwarped.
class DeformationChildComponent {
 public:
  static constexpr int kControlPointCount = 283;
  static constexpr int kStretchEntryCount = 92;
  // The most control points the warp shader's array takes.
  static constexpr int kMaxDeformationParas = 160;
  // The point table keys, in the order their points enter "_DeformationParas".
  static constexpr std::array<std::string_view, 3> kRequiredKeys = {"face_type_normal", "nose_type_normal",
                                                                    "common"};
  // The shader variant that reads both arrays from a float texture instead of uniforms.
  static constexpr std::string_view kParasInTextureKeyword = "DEFORMATION_PARAS_IN_TEXTURE";

  // The control point of each mesh vertex.
  static const std::array<int, 281>& mesht;

  DeformationChildComponent(ShaderPropertyIdLoader shaderPropertyidLoader, int index, vesk::Vector2 imageSize,
                            const vesk::Material& baseDefromationMat, const vesk::Mesh* baseMesh,
                            std::span<const vesk::Vector2> extendPoints, const FaceDeformationParaDict& paras,
                            vesk::Texture* faceMask1, vesk::Texture* faceMask2, vesk::Texture* faceMask3,
                            bool isMask);
  ~DeformationChildComponent();
  DeformationChildComponent(const DeformationChildComponent&) = delete;
  DeformationChildComponent& operator=(const DeformationChildComponent&) = delete;

  ShaderPropertyIdLoader shaderPropertyidLoader;
  bool IsNormalStateRecord = false;
  vesk::Vector2 P44;
  float FaceAreaSize = 0;

  const std::string& Name() const { return name_; }
  vesk::Material* DeformationMaterial() const { return material_.get(); }
  vesk::Mesh* DeformationMesh() const { return mesh_.get(); }
  // The rest of the target around the warp mesh (warp_surround.h); null without a ring.
  vesk::Mesh* SurroundMesh() const { return surround_.get(); }
  const std::vector<vesk::Vector4>& DeformationMaterialParas() const { return paras_; }
  const std::vector<vesk::Vector4>& stretchRIntensity() const { return stretch_; }
  // False when the face's geometry cannot drive a warp (see the class comment).
  bool usable() const { return usable_; }

  // Pushes both arrays to the material, the stretch table made anew from the current
  // reshaping floats: as uniform arrays when the device's vertex uniform budget takes
  // them, else packed in a float texture (the same numbers either way).
  void UpdateMaterialArrayPara();
  void UpdateStretchRIntensityIfNeeded();

  // The 283 control points: the reshaping points with the two duplicate pupils replaced
  // and six added, all eight on a circle of 2 · FaceAreaSize around point 45.
  static std::vector<vesk::Vector2> ControlPoints(std::span<const vesk::Vector2> extendPoints,
                                                  float faceAreaSize);
  static std::unique_ptr<vesk::Mesh> CreateFaceMesh(vesk::Vector2 imageSize, const vesk::Mesh* baseMesh,
                                                    std::span<const int> meshVerticeRef,
                                                    std::span<const vesk::Vector2> controlPoints);
  // Sets the geometry parameters on `deformationMAT` and returns the control point list.
  static std::vector<vesk::Vector4> UpdateDeformationMatParas(std::span<const vesk::Vector2> extendPoints,
                                                              vesk::Material& deformationMAT,
                                                              vesk::Vector2 imageSize,
                                                              const FaceDeformationParaDict& allParas);
  // The offset of a control point in the face's frame, scaled by the weight of its type
  // (L² below 0, C at 0, R² above).
  static vesk::Vector2 ConvertToRealValue(vesk::Vector2 p7774, vesk::Vector2 inverseP7774, float x, float y,
                                          bool isStrechR, int pt, float Lintensity, float Rintensity,
                                          float Cintensity);

  void Cleanup();

 private:
  std::string name_;
  std::unique_ptr<vesk::Material> material_;
  std::unique_ptr<vesk::Mesh> mesh_;
  std::unique_ptr<vesk::Mesh> surround_;
  std::vector<vesk::Vector4> paras_;
  std::vector<vesk::Vector4> stretch_;
  std::unique_ptr<vesk::Texture2D> paraTexture_;  // the texture path's copy of both arrays
  bool usable_ = false;
};

// The 92 stretch entries (D · f, s, 0, 0) for pupils D pixels apart, s from the warp
// material's current floats, read through `intensity` ("Face_Jaw" reads
// "_Face_Jaw_Intensity").
std::vector<vesk::Vector4> StretchTable(float D, const std::function<float(std::string_view)>& intensity);

// The vertex uniform vectors the warp shader's uniform variant needs, and the budget it
// is checked against: the device's MaxVertexUniformVectors unless a test set a smaller one
// (0 restores the device's).
int WarpShaderUniformVectors();
int WarpVertexUniformBudget();
void SetWarpVertexUniformBudget(int vectors);

}  // namespace VeskEditEngine::IDPhoto
