/*
 * Turns the reshaping points of one face into a warp mesh, a surrounding mesh and a material for
 * the warp shader. The constructor builds the control points, then the meshes, then the material's
 * geometry vectors and point list, and last decides usable_. Once the reshaping floats are set on
 * the material, UpdateMaterialArrayPara must run: it sends the point list and has the stretch
 * table and the damping worked out from those floats. The arrays travel as uniforms or in a float
 * texture, depending on the vertex uniform budget. After Cleanup the material is null and both
 * update methods return early.
 */
#include "reshaping/deformation_child_component.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "algorithms/extension_methold_geometry.h"
#include "face_model/default_face_data.h"
#include "face_model/id_photo_common.h"
#include "face_model/model_mesh_layout.h"
#include "platform/gl/capabilities.h"
#include "platform/graphics/material.h"
#include "platform/graphics/mesh.h"
#include "platform/graphics/texture_2d.h"
#include "platform/log/log.h"
#include "reshaping/reshape_budget.h"
#include "reshaping/segment_info.h"
#include "reshaping/warp_surround.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using vesk::Vector2;
using vesk::Vector3;
using vesk::Vector4;

Vector2 Mid(Vector2 a, Vector2 b) { return (a + b) * 0.5f; }

// Packs the line through s and e as its three coefficients, with a size chosen by the caller in w,
// so one uniform vector carries both.
Vector4 Line(Vector2 s, Vector2 e, float w) {
  SegmentInfo seg;
  seg.ReCalculateSegmentInfo(s, e);
  return {seg.A, seg.B, seg.C, w};
}

Vector4 Pair(Vector2 a, Vector2 b) { return {a.x, a.y, b.x, b.y}; }

bool Finite(Vector4 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

// The face must be at least this many pixels across for a warp mesh worth drawing.
constexpr float kMinimumFaceSize = 8;

// Zero means no override. The setter clamps negative input to 0, so that also brings back the
// device's own limit.
int budgetOverride = 0;


}  // namespace

const std::array<int, 281>& DeformationChildComponent::mesht = kModelMeshControlPoints;

// Vectors of the uniform variant of the warp shader: its two arrays, the geometry
// vectors, the reshaping floats (counted one vector each, as a driver may) and the three
// matrices the engine declares. Keep in step with the shader's declarations.
int WarpShaderUniformVectors() {
  // Counts the arrays at full declared size, not at the number of entries in use: 160 + 92 = 252,
  // and with 23, 72 and 12 the sum is 359. A device that reports 256 vectors therefore takes the
  // texture path.
  constexpr int arrays = DeformationChildComponent::kMaxDeformationParas + DeformationChildComponent::kStretchEntryCount;
  constexpr int geometry = 23;   // "_ImageSize" .. "_EyebrowPosition", counts, damping
  constexpr int floats = 72;     // the reshaping floats and the internal ones
  constexpr int matrices = 3 * 4;
  return arrays + geometry + floats + matrices;
}

int WarpVertexUniformBudget() { return budgetOverride > 0 ? budgetOverride : vesk::gl::MaxVertexUniformVectors(); }
void SetWarpVertexUniformBudget(int vectors) { budgetOverride = std::max(0, vectors); }

std::vector<Vector2> DeformationChildComponent::ControlPoints(std::span<const Vector2> E, float faceAreaSize) {
  std::vector<Vector2> C(E.begin(), E.end());
  C.resize(kControlPointCount);
  // d runs from point 74 to point 77 and n is d turned by a quarter, so the eight outer points
  // follow the tilt of the face. With d = (60, 0), n is (0, 60); for a face size of 200, R is 400,
  // point 280 lands at c + (400, 0), point 279 at c + (0, 400) and point 104 at about c + (-283,
  // 283).
  const Vector2 d = E[77] - E[74];
  const Vector2 n{-d.y, d.x};
  const Vector2 c = C[45];
  const float R = 2 * faceAreaSize;
  const auto onCircle = [&](Vector2 v) { return IDPhotoCommon::PointAtSegDirection(c, c + v * 0.1f, R); };
  C[104] = onCircle(n - d);
  C[105] = onCircle(d + n);
  C[277] = onCircle(d - n);
  C[278] = onCircle(-d - n);
  C[279] = onCircle(n);
  C[280] = onCircle(d);
  C[281] = onCircle(-n);
  C[282] = onCircle(-d);
  return C;
}

std::unique_ptr<vesk::Mesh> DeformationChildComponent::CreateFaceMesh(Vector2 imageSize, const vesk::Mesh*,
                                                                       std::span<const int> meshVerticeRef,
                                                                       std::span<const Vector2> C) {
  const float W = imageSize.x, H = imageSize.y;
  const size_t count = meshVerticeRef.size();
  std::vector<Vector3> positions(count);
  std::vector<Vector2> uv(count), uv2(count);
  // Positions are centred and divided by the picture size, so a point inside the picture falls in
  // -0.5..0.5: with W = 1000, x = 250 gives position -0.25 and uv 0.25. The outer circle points
  // may fall beyond that range. The second uv set comes from a fixed table indexed by the vertex
  // k, not by its control point, so the order of meshVerticeRef must match that table and the
  // triangle list.
  for (size_t k = 0; k < count; ++k) {
    const Vector2 p = C[static_cast<size_t>(meshVerticeRef[k])];
    positions[k] = {(p.x - W / 2) / W, (p.y - H / 2) / H, 0};
    uv[k] = {p.x / W, p.y / H};
    uv2[k] = {DefaultFaceData::model_mesh_uvs[2 * k], DefaultFaceData::model_mesh_uvs[2 * k + 1]};
  }
  auto mesh = std::make_unique<vesk::Mesh>();
  mesh->name = "DeformationMesh";
  mesh->SetVertices(positions);
  mesh->SetTriangles(DefaultFaceData::model_mesh_triangles);
  mesh->SetUVs(0, uv);
  mesh->SetUVs(1, uv2);
  mesh->RecalculateBounds();
  return mesh;
}

Vector2 DeformationChildComponent::ConvertToRealValue(Vector2 p7774, Vector2 inverseP7774, float x, float y,
                                                      bool, int pt, float Lintensity, float Rintensity,
                                                      float Cintensity) {
  // Squaring drops the sign of the two side intensities and weakens values below 1 (0.5 becomes
  // 0.25), while the centre intensity acts linearly and keeps its sign. The offsets x and y are
  // fractions of the pupil distance along and across the eye axis: with d = (60, 0), n = (0, 60),
  // x = 0.1, y = 0.05 and a weight of 1, the result is (6, 3).
  const float k = pt < 0 ? Lintensity * Lintensity : pt == 0 ? Cintensity : Rintensity * Rintensity;
  return (p7774 * x + inverseP7774 * y) * k;
}

std::vector<Vector4> DeformationChildComponent::UpdateDeformationMatParas(std::span<const Vector2> E,
                                                                          vesk::Material& m, Vector2 imageSize,
                                                                          const FaceDeformationParaDict& allParas) {
  const auto dist = [](Vector2 p, Vector2 a, Vector2 b) { return Common::ExtensionMethold::DistanceOfSegDist(p, a, b); };
  const auto len = [](Vector2 a, Vector2 b) { return Vector2::Distance(a, b); };

  m.SetVector("_ImageSize", Vector4{imageSize.x, imageSize.y, 1, 1});
  m.SetVector("_CheekbonePosition", Pair(E[155], E[156]));
  m.SetVector("_EyePosition", Pair(E[74], E[77]));
  // Half of the longer of two spans across the eye: spans of 30 and 44 pixels give 22. The right
  // eye and the mouth get their sizes in the same way.
  const float rl = std::max(0.5f * len(E[72], E[73]), 0.5f * len(E[52], E[55]));
  m.SetVector("_LeftEyeHorizontalCenterSeg", Line(Mid(E[53], E[57]), Mid(E[54], E[56]), rl));
  m.SetVector("_LeftEyeVerticalCenterSeg", Line(Mid(E[53], E[54]), Mid(E[57], E[56]), rl));
  const float rr = std::max(0.5f * len(E[75], E[76]), 0.5f * len(E[58], E[61]));
  m.SetVector("_RightEyeHorizontalCenterSeg", Line(Mid(E[59], E[63]), Mid(E[60], E[62]), rr));
  m.SetVector("_RightEyeVerticalCenterSeg", Line(Mid(E[59], E[60]), Mid(E[63], E[62]), rr));
  m.SetVector("_ChinDeformationInfo", Vector4{E[49].x, E[49].y, 0.4f * len(E[7], E[25]), 0});
  m.SetVector("_NoseVerticalCenterSeg", Line(E[43], E[46], len(E[82], E[83])));
  m.SetVector("_NoseHorizontalCenterSeg", Line(E[132], E[135], len(E[49], E[43])));
  m.SetVector("_MouthAndNoseCenter", Pair((E[84] + E[90] + E[98] + E[102]) * 0.25f, E[46]));
  const float rm = std::max(0.5f * len(E[87], E[93]), 0.5f * len(E[84], E[90]));
  m.SetVector("_MouthHorizontalCenterSeg", Line(Mid(E[97], E[102]), Mid(E[99], E[101]), rm));
  m.SetVector("_MouthVerticalCenterSeg", Line(E[87], E[93], rm));
  const float bl = std::max(0.5f * dist(E[35], E[33], E[67]), 0.5f * dist(E[33], E[37], E[67]));
  m.SetVector("_LeftEyebrowHorizontalCenterSeg", Line(Mid(E[228], E[232]), Mid(E[37], E[67]), bl));
  m.SetVector("_LeftEyebrowVerticalCenterSeg", Line(Mid(E[34], E[36]), Mid(E[64], E[66]), bl));
  const float br = std::max(0.5f * dist(E[40], E[68], E[42]), 0.5f * dist(E[42], E[38], E[68]));
  m.SetVector("_RightEyebrowHorizontalCenterSeg", Line(Mid(E[236], E[240]), Mid(E[38], E[68]), br));
  m.SetVector("_RightEyebrowVerticalCenterSeg", Line(Mid(E[39], E[41]), Mid(E[69], E[71]), br));
  m.SetVector("_EyebrowPosition", Pair(Mid(E[35], E[65]), Mid(E[40], E[70])));

  const Vector2 d = E[77] - E[74];
  const Vector2 n{-d.y, d.x};
  std::vector<Vector4> list;
  // Points are appended key by key in the order of kRequiredKeys, so these counts mark where each
  // key's run begins. Counts of 40, 20 and 30 mean entries 0..39, 40..59 and 60..89, with a total
  // of 90 in w.
  float counts[3] = {0, 0, 0};
  for (size_t s = 0; s < kRequiredKeys.size(); ++s) {
    const auto it = allParas.find(kRequiredKeys[s]);
    if (it == allParas.end()) {
      throw std::invalid_argument("the reshaping point table has no \"" + std::string(kRequiredKeys[s]) + "\" entry");
    }
    for (const FaceDeformationPara& p : it->second) {
      // Checked before the index is used, since the constructor guarantees just 277 points, 0 to
      // 276.
      if (p.PointIndex < 0 || p.PointIndex > 276) {
        throw std::invalid_argument("the reshaping point table names point " + std::to_string(p.PointIndex) +
                                    ", outside 0..276");
      }
      const Vector2 P = E[static_cast<size_t>(p.PointIndex)];
      // All three intensities are 1 here, so the point type does not change the stored offset.
      const Vector2 o = ConvertToRealValue(d, n, p.XOffset, p.YOffset, p.StrechType == 1, p.PointType, 1, 1, 1);
      // The two kinds of entry use zw differently: type 1 stores the negated offset, any other
      // type the target position. For P = (100, 200) and o = (6, 3) that is (100, 200, -6, -3) or
      // (100, 200, 106, 203).
      list.push_back(p.StrechType == 1 ? Vector4{P.x, P.y, -o.x, -o.y} : Vector4{P.x, P.y, P.x + o.x, P.y + o.y});
      counts[s] += 1;
    }
  }
  // The texture path depends on this limit as well: its first row has 160 texels, and a longer
  // list would run into the stretch table in the second. Exactly 160 entries still fit.
  if (list.size() > static_cast<size_t>(kMaxDeformationParas)) {
    throw std::invalid_argument("the reshaping point table has " + std::to_string(list.size()) +
                                " control points, more than the " + std::to_string(kMaxDeformationParas) +
                                " the warp takes");
  }
  m.SetVector("_DeformationParaCounts", Vector4{counts[0], counts[1], counts[2], float(list.size())});
  return list;
}

DeformationChildComponent::DeformationChildComponent(ShaderPropertyIdLoader loader, int index, Vector2 imageSize,
                                                     const vesk::Material& baseDefromationMat,
                                                     const vesk::Mesh* baseMesh, std::span<const Vector2> E,
                                                     const FaceDeformationParaDict& paras, vesk::Texture* faceMask1,
                                                     vesk::Texture* faceMask2, vesk::Texture* faceMask3, bool isMask)
    : shaderPropertyidLoader(std::move(loader)) {
  // Must come before any read of E, because the code below indexes it without further checks.
  if (E.size() < 277) throw std::invalid_argument("reshaping needs the 277 reshaping points");
  P44 = E[44];
  FaceAreaSize = std::max(Vector2::Distance(E[16], E[194]), Vector2::Distance(E[3], E[29]));
  const std::vector<Vector2> C = ControlPoints(E, FaceAreaSize);
  mesh_ = CreateFaceMesh(imageSize, baseMesh, mesht, C);
  surround_ = WarpSurroundMesh(*mesh_);

  // A copy of its own, so the vectors and textures set for this face do not end up on the base
  // material.
  material_ = std::make_unique<vesk::Material>(baseDefromationMat);
  material_->SetTexture("_MaskTex", faceMask1);
  material_->SetTexture("_MaskTex2", faceMask2);
  material_->SetTexture("_MaskTex3", faceMask3);
  material_->SetInt("_Mode", isMask ? 1 : 0);
  paras_ = UpdateDeformationMatParas(E, *material_, imageSize, paras);

  name_ = std::to_string(index);
  material_->name = name_;

  // Comparisons with NaN are false, so a NaN distance also makes the face unusable. The limits
  // differ at the edge: pupils exactly 1 pixel apart fail, a face size of exactly 8 passes.
  const float D = Vector2::Distance(E[74], E[77]);
  bool finite = std::isfinite(FaceAreaSize);
  for (const Vector2& p : C) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
  for (const Vector4& v : paras_) finite = finite && Finite(v);
  usable_ = finite && D > 1 && FaceAreaSize >= kMinimumFaceSize;
}

DeformationChildComponent::~DeformationChildComponent() = default;

void DeformationChildComponent::UpdateStretchRIntensityIfNeeded() {
  // Cleared first, so the table is empty rather than stale when the material is gone or the pupils
  // are too close together.
  stretch_.clear();
  if (!material_) return;
  const Vector4 eyes = material_->GetVector("_EyePosition");
  const float D = Vector2::Distance({eyes.x, eyes.y}, {eyes.z, eyes.w});
  if (D > 1) {
    stretch_ = StretchTable(D, [&](std::string_view name) {
      std::string property = "_";  // appended piece by piece: "_" + std::string&& trips -Wrestrict here
      property.append(name).append("_Intensity");
      return material_->GetFloat(property);
    });
  }

  // An output argument: the call may change it, so _FaceDamping can be set only afterwards. This
  // lookup gets complete property names, unlike the one above, which adds the underscore and the
  // suffix.
  float face = 1;
  const Vector4 regions = ReshapeRegionDamping(
      [&](std::string_view property) { return material_->GetFloat(property); }, face);
  material_->SetVector("_RegionDamping", regions);
  material_->SetVector("_FaceDamping", Vector4{face, 0, 0, 0});

  if (WarpVertexUniformBudget() >= WarpShaderUniformVectors()) {
    // The keyword may still be on from an earlier call that took the texture path under a smaller
    // budget.
    material_->DisableKeyword(kParasInTextureKeyword);
    material_->SetVectorArray("_StretchRIntensity", stretch_);
    return;
  }
  // Too few vertex uniforms on this device: row 0 of a float texture holds the control
  // points, row 1 the stretch table, one texel per entry.
  const int width = std::max(kMaxDeformationParas, kStretchEntryCount);
  // The size is constant, so one texture is made on first need and refilled on later calls.
  if (!paraTexture_) {
    paraTexture_ = std::make_unique<vesk::Texture2D>(width, 2, vesk::TextureFormat::RGBAFloat);
    // Texels are numbers to be read exactly; a blending filter would mix neighbouring entries.
    paraTexture_->SetFilterMode(vesk::FilterMode::Point);
  }
  // With a width of 160 this is 1280 floats, and row 1 starts at float 640. Entries that are not
  // filled stay zero, so the real lengths are passed separately in _DeformationParaTexInfo.
  std::vector<float> texels(size_t(width) * 2 * 4, 0.0f);
  std::memcpy(texels.data(), paras_.data(), paras_.size() * sizeof(Vector4));
  std::memcpy(texels.data() + size_t(width) * 4, stretch_.data(), stretch_.size() * sizeof(Vector4));
  paraTexture_->LoadRawTextureData(
      std::span(reinterpret_cast<const uint8_t*>(texels.data()), texels.size() * sizeof(float)));
  paraTexture_->Apply();
  material_->EnableKeyword(kParasInTextureKeyword);
  material_->SetTexture("_DeformationParaTex", paraTexture_.get());
  material_->SetVector("_DeformationParaTexInfo", Vector4{float(paras_.size()), float(stretch_.size()), 0, 0});
}

void DeformationChildComponent::UpdateMaterialArrayPara() {
  if (!material_) return;
  material_->SetVectorArray("_DeformationParas", paras_);
  UpdateStretchRIntensityIfNeeded();
}

void DeformationChildComponent::Cleanup() {
  shaderPropertyidLoader = nullptr;
  // The material was given a bare pointer to paraTexture_, so it is released before the texture.
  // Pointers obtained earlier from the getters are dangling after this call.
  material_.reset();
  mesh_.reset();
  surround_.reset();
  paraTexture_.reset();
  paras_.clear();
  paras_.shrink_to_fit();
  IsNormalStateRecord = false;
  name_.clear();
}

}  // namespace VeskEditEngine::IDPhoto
