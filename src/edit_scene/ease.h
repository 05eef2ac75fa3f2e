#pragma once

#include <cstdint>
#include <string>

// The standard easing curves the canvas animations use. Every curve maps progress 0..1
// to eased progress with f(0) = 0 and f(1) = 1 exactly; progress outside 0..1 (or NaN)
// is clamped into it first, so a curve never returns NaN. Back and Elastic curves leave
// 0..1 in between on purpose (overshoot).
namespace VeskEditEngine::Common {

// The values are part of the host protocol (an ease arrives as its integer).
enum class Ease : int32_t {
  Linear = 0,
  InBack = 1,
  InBounce = 2,
  InCirc = 3,
  InCubic = 4,
  InElastic = 5,
  InExpo = 6,
  InQuad = 7,
  InQuart = 8,
  InQuint = 9,
  InSine = 10,
  OutBack = 11,
  OutBounce = 12,
  OutCirc = 13,
  OutCubic = 14,
  OutElastic = 15,
  OutExpo = 16,
  OutQuad = 17,
  OutQuart = 18,
  OutQuint = 19,
  OutSine = 20,
  InOutBack = 21,
  InOutBounce = 22,
  InOutCirc = 23,
  InOutCubic = 24,
  InOutElastic = 25,
  InOutExpo = 26,
  InOutQuad = 27,
  InOutQuart = 28,
  InOutQuint = 29,
  InOutSine = 30,
};

inline constexpr int32_t kEaseCount = 31;

// A plain function pointer: curves capture nothing, and an animation calls one per frame.
using EasingFunction = float (*)(float);

// Each curve by name, for callers that know which one they want.
namespace Easing {
float Linear(float t);
float InBack(float t);
float InBounce(float t);
float InCirc(float t);
float InCubic(float t);
float InElastic(float t);
float InExpo(float t);
float InQuad(float t);
float InQuart(float t);
float InQuint(float t);
float InSine(float t);
float OutBack(float t);
float OutBounce(float t);
float OutCirc(float t);
float OutCubic(float t);
float OutElastic(float t);
float OutExpo(float t);
float OutQuad(float t);
float OutQuart(float t);
float OutQuint(float t);
float OutSine(float t);
float InOutBack(float t);
float InOutBounce(float t);
float InOutCirc(float t);
float InOutCubic(float t);
float InOutElastic(float t);
float InOutExpo(float t);
float InOutQuad(float t);
float InOutQuart(float t);
float InOutQuint(float t);
float InOutSine(float t);
}  // namespace Easing

bool IsKnownEase(Ease ease);

// The curve of `ease`. A value outside the table (a host sent an unknown number) is
// logged and gets OutCubic, the animations' default.
EasingFunction GetEasingFunction(Ease ease);

// "OutCubic" and so on; an unknown value gives its number.
std::string EaseName(Ease ease);

}  // namespace VeskEditEngine::Common
