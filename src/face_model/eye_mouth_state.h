#pragma once

#include <span>

#include "platform/math/vector.h"

// Small landmark tests on a face's 106 landmarks. A list with fewer than 106 points is a
// caller error (std::invalid_argument).
namespace VeskEditEngine {

// Openness of the left (x) and right (y) eye, 0..1: the lid opening over the eye's width,
// 1 from 0.28 up, sqrt((r - 0.16) * 5) below (0 at 0.16 or less).
vesk::Vector2 ComputeEyeOpenFactor(std::span<const vesk::Vector2> points);

// An eye whose openness is below 0.2 gets its upper lid (and pupil) moved onto its lower
// lid, keeping 0.1 % of their own place so that no two points coincide.
void CheckIsEyeClosed(std::span<vesk::Vector2> points);

// A mouth whose inner lip gap is below 7 % of the nose length gets its upper inner lip
// put onto the lower one, 0.001 apart.
void CheckIsMouthClosed(std::span<vesk::Vector2> points);

}  // namespace VeskEditEngine
