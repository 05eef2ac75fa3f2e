#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "reshaping/deformation_type.h"

namespace VeskEditEngine::IDPhoto {

// One host setting turned into a reshaping type and the value its float gets.
struct DeformationSetting {
  DeformationType type = DeformationType::None;
  float value = 0;
};

// The reshaping setting `name` at slider value `v` (about -1 .. 1); nothing for a name the
// table does not know. Names match exactly. Each value is computed from 2v = v + v, with
// the products taken left to right in single precision, so equal inputs give equal bits.
std::optional<DeformationSetting> DeformationSettingFor(std::string_view name, float v);

// Every name DeformationSettingFor knows, in table order.
std::span<const std::string_view> DeformationSettingNames();

}  // namespace VeskEditEngine::IDPhoto
