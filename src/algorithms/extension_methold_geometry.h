#pragma once

#include <cstdint>

#include "platform/math/vector.h"

// Swizzles and small 2-D geometry shared across the engine. Single precision throughout.
namespace VeskEditEngine::Common::ExtensionMethold {

constexpr vesk::Vector2 xy(vesk::Vector3 v) { return {v.x, v.y}; }
constexpr vesk::Vector2 xy(vesk::Vector4 v) { return {v.x, v.y}; }
constexpr vesk::Vector2 zw(vesk::Vector4 v) { return {v.z, v.w}; }
constexpr vesk::Vector3 xyz(vesk::Vector4 v) { return {v.x, v.y, v.z}; }

// Component-wise product.
constexpr vesk::Vector2 MultipliedBy(vesk::Vector2 orginPoint, vesk::Vector2 other) {
  return {orginPoint.x * other.x, orginPoint.y * other.y};
}

float DistanceOfPoint(vesk::Vector2 pointA, vesk::Vector2 pointB);

// Distance from `originPoint` to the infinite line through the two points (not clamped to
// the segment). Equal end points give NaN or infinity.
float DistanceOfSegDist(vesk::Vector2 originPoint, vesk::Vector2 startVe2, vesk::Vector2 endVe2);

// Angle between two vectors in radians, 0..pi; a zero-length vector gives NaN. The cosine
// is clamped, so rounding never turns parallel vectors into NaN.
float AngleOfVector(vesk::Vector2 orgv, vesk::Vector2 otherv);

// `originPoint` turned about `centerPoint` by `angle` degrees, counter-clockwise with y up.
vesk::Vector2 RotateWithPoint(vesk::Vector2 originPoint, vesk::Vector2 centerPoint, float angle);

constexpr int32_t CLAMP0255(int32_t value) { return value < 0 ? 0 : value > 255 ? 255 : value; }
constexpr float CLAMP0255(float value) { return value < 0 ? 0.0f : (255.0f < value ? 255.0f : value); }

// The stored value, or `defaultValue` when `key` is absent.
template <class Map, class Key, class Value>
Value valueOfKey(const Map& dict, const Key& key, Value defaultValue) {
  const auto it = dict.find(key);
  return it == dict.end() ? defaultValue : static_cast<Value>(it->second);
}

}  // namespace VeskEditEngine::Common::ExtensionMethold
