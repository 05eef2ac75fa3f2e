/*
 * Works out, from float values read through a callback, whether the warp would move anything and
 * how far each face region must be held back. Both answers rest on one list, built on first use by
 * trying each known setting at -1 and 1 and noting the largest magnitude each float gets. That
 * list repeats the factors SetDeformationParam uses for face and nose types, so the two must
 * change together.
 */
#include "reshaping/reshape_budget.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "reshaping/deformation_settings.h"
#include "reshaping/deformation_type.h"

namespace VeskEditEngine::IDPhoto {
namespace {

using T = DeformationType;

// Goes by the enum's numbers, so a renumbered type changes region without an error; numbers no
// test names fall to Face.
ReshapeRegion RegionOf(DeformationType type) {
  const int t = static_cast<int>(type);
  if ((t >= 16 && t <= 19) || (t >= 21 && t <= 27) || t == 42 || t == 43 || (t >= 59 && t <= 63) || t == 79) {
    return ReshapeRegion::Eyes;
  }
  if ((t >= 44 && t <= 51) || (t >= 64 && t <= 68)) return ReshapeRegion::Brows;
  if (t == 2 || t == 4 || t == 5 || (t >= 28 && t <= 34) || t == 52 || t == 53 || (t >= 69 && t <= 73)) {
    return ReshapeRegion::Nose;
  }
  if (t == 1 || t == 7 || t == 8 || t == 20 || (t >= 35 && t <= 41) || (t >= 74 && t <= 78)) {
    return ReshapeRegion::Mouth;
  }
  return ReshapeRegion::Face;
}

struct Load {
  ReshapeRegion region;
  float largest;
};

// Every float a host setting reaches, with its region and the largest magnitude it gets
// from one setting at -1 or +1 (face types are scaled by 0.72 on the way in).
const std::map<std::string, Load, std::less<>>& Loads() {
  static const std::map<std::string, Load, std::less<>> loads = [] {
    std::map<std::string, Load, std::less<>> m;
    const auto add = [&](std::string_view property, ReshapeRegion region, float value) {
      // The first setting to reach a float fixes its region; later ones can only raise its largest
      // value.
      auto [it, inserted] = m.try_emplace(std::string(property), Load{region, 0});
      it->second.largest = std::max(it->second.largest, std::abs(value));
    };
    for (std::string_view name : DeformationSettingNames()) {
      for (float v : {-1.0f, 1.0f}) {
        const auto s = DeformationSettingFor(name, v);
        // Read without a check, so every name in DeformationSettingNames must be known to
        // DeformationSettingFor.
        const int t = static_cast<int>(s->type);
        const float value = t >= 54 && t <= 58 ? 0.72f * s->value : s->value;
        add(DeformationTypeToShaderPropertyName(s->type), RegionOf(s->type), value);
        if (t >= 54 && t <= 58) {
          add("_Internal_Mouth_VerticalOffset_Intensity", ReshapeRegion::Mouth, s->value);
          add("_Internal_ChinDeformInfo_Intensity", ReshapeRegion::Face, 0.1f * s->value);
        }
        if (t >= 70 && t <= 73) {
          add("_Nose_Wing_VerticalOffset_Intensity", ReshapeRegion::Nose, 0.6f * s->value);
          add("_Internal_Nose_Wing_Intensity", ReshapeRegion::Nose, 0.5f * s->value);
          add("_Internal_Nose_BridgeWidth_Intensity", ReshapeRegion::Nose, 0.8f * s->value);
        }
      }
    }
    return m;
  }();
  return loads;
}

}  // namespace

bool ReshapeIsIdle(const std::function<float(std::string_view property)>& intensity) {
  for (const auto& [property, l] : Loads()) {
    const float v = intensity(property);
    if (std::isfinite(v) && v != 0) return false;
  }
  return true;
}

vesk::Vector4 ReshapeRegionDamping(const std::function<float(std::string_view property)>& intensity, float& face) {
  float load[5] = {0, 0, 0, 0, 0};
  for (const auto& [property, l] : Loads()) {
    // Avoids dividing by 0 for a float no setting moves.
    if (l.largest <= 0) continue;
    const float v = intensity(property);
    if (std::isfinite(v)) load[static_cast<int>(l.region)] += std::abs(v) / l.largest;
  }
  float damping[5];
  // Three floats of one region at their largest give a load of 3 and a factor of 2 / 3; a load of
  // exactly 2 still gives 1.
  for (int r = 0; r < 5; ++r) damping[r] = load[r] > kReshapeRegionBudget ? kReshapeRegionBudget / load[r] : 1.0f;
  face = damping[4];
  return {damping[0], damping[1], damping[2], damping[3]};
}

}  // namespace VeskEditEngine::IDPhoto
