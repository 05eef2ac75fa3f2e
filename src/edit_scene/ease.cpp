/*
 * Evaluates the easing curves and maps an Ease value to its function or its name. Each curve has
 * two layers: a Raw formula meant for progress strictly between 0 and 1, and a public Easing
 * function that runs it through Pinned, which settles the ends and bad input. The table ties both
 * lookups to the enum by position alone, so its order must follow the Ease values. The curves keep
 * no state, so calls do not affect one another.
 */
#include "edit_scene/ease.h"

#include <array>
#include <cmath>
#include <numbers>

#include "platform/log/log.h"

namespace VeskEditEngine::Common {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;            // about 10% overshoot
// Each half of InOutBack is drawn at half height, so the constant is raised to keep the overshoot
// near 10%; plain kBack would give about 5%.
constexpr float kBackInOut = kBack * 1.525f;
constexpr float kElastic = 2 * kPi / 3;      // period 0.3
// The in-out formula multiplies t by 20, so one wave lasts 4.5 / 20 = 0.225 of the progress.
constexpr float kElasticInOut = 2 * kPi / 4.5f;

// Four parabolas of the same steepness, each shifted so that neighbours meet at exactly 1, the
// floor of the bounce. For t = 0.5 the second arc applies: 0.5 - 1.5 / 2.75 is about -0.04545, and
// 7.5625 times its square plus 0.75 gives 0.765625. Changing one offset alone makes the curve jump
// at a boundary.
float OutBounceRaw(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The raw formulas are only asked about 0 < t < 1; the wrapper pins the ends, which some
// formulas (Expo, Elastic) would otherwise miss by a little.
template <float (*Raw)(float)>
float Pinned(float t) {
  // Written as a negated comparison because every comparison with NaN is false; t <= 0 would let
  // NaN through to the formula.
  if (!(t > 0)) return 0;  // also NaN
  if (t >= 1) return 1;
  return Raw(t);
}

float LinearRaw(float t) { return t; }
float InSineRaw(float t) { return 1 - std::cos(t * kPi / 2); }
float OutSineRaw(float t) { return std::sin(t * kPi / 2); }
float InOutSineRaw(float t) { return -(std::cos(kPi * t) - 1) / 2; }

float InQuadRaw(float t) { return t * t; }
float OutQuadRaw(float t) { return 1 - (1 - t) * (1 - t); }
// The in-out power curves scale the first half by 2^(n-1) and mirror it for the second, so both
// halves meet at 0.5. Here t = 0.25 gives 0.125 and t = 0.75 gives 1 - 0.25 / 2 = 0.875.
float InOutQuadRaw(float t) { return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2; }

float InCubicRaw(float t) { return t * t * t; }
float OutCubicRaw(float t) { return 1 - std::pow(1 - t, 3.f); }
float InOutCubicRaw(float t) { return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2; }

float InQuartRaw(float t) { return t * t * t * t; }
float OutQuartRaw(float t) { return 1 - std::pow(1 - t, 4.f); }
float InOutQuartRaw(float t) { return t < 0.5f ? 8 * std::pow(t, 4.f) : 1 - std::pow(-2 * t + 2, 4.f) / 2; }

float InQuintRaw(float t) { return t * t * t * t * t; }
float OutQuintRaw(float t) { return 1 - std::pow(1 - t, 5.f); }
float InOutQuintRaw(float t) { return t < 0.5f ? 16 * std::pow(t, 5.f) : 1 - std::pow(-2 * t + 2, 5.f) / 2; }

// At t = 0 this would give 2^-10, about 0.001, instead of 0, which is the miss that Pinned
// removes.
float InExpoRaw(float t) { return std::pow(2.f, 10 * t - 10); }
float OutExpoRaw(float t) { return 1 - std::pow(2.f, -10 * t); }
float InOutExpoRaw(float t) {
  return t < 0.5f ? std::pow(2.f, 20 * t - 10) / 2 : (2 - std::pow(2.f, -20 * t + 10)) / 2;
}

// The square roots of the Circ curves need t within 0..1; beyond it the argument turns negative
// and the result is NaN.
float InCircRaw(float t) { return 1 - std::sqrt(1 - t * t); }
float OutCircRaw(float t) { return std::sqrt(1 - (t - 1) * (t - 1)); }
float InOutCircRaw(float t) {
  return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                  : (std::sqrt(1 - std::pow(-2 * t + 2, 2.f)) + 1) / 2;
}

// Dips to about -0.1 near t = 0.42 before rising, so values animated with it briefly move
// backwards.
float InBackRaw(float t) { return (kBack + 1) * t * t * t - kBack * t * t; }
// InBack mirrored, 1 - InBack(1 - t), written out with u = t - 1; it peaks at about 1.1.
float OutBackRaw(float t) {
  const float u = t - 1;
  return 1 + (kBack + 1) * u * u * u + kBack * u * u;
}
float InOutBackRaw(float t) {
  constexpr float c = kBackInOut;
  if (t < 0.5f) return (2 * t) * (2 * t) * ((c + 1) * 2 * t - c) / 2;
  const float u = 2 * t - 2;
  return (u * u * ((c + 1) * u + c) + 2) / 2;
}

float InElasticRaw(float t) { return -std::pow(2.f, 10 * t - 10) * std::sin((10 * t - 10.75f) * kElastic); }
// The shift of 0.75 starts the sine at -1, so the curve leaves from 0. It first reaches 1 at t =
// 0.075 and swings to about 1.35 at t = 0.15, while the power of two damps later swings.
float OutElasticRaw(float t) { return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * kElastic) + 1; }
float InOutElasticRaw(float t) {
  // Both halves share this wave. At t = 0.5 it is sin(-pi / 2) = -1, which makes either branch
  // 0.5, so the halves join without a jump.
  const float wave = std::sin((20 * t - 11.125f) * kElasticInOut);
  return t < 0.5f ? -(std::pow(2.f, 20 * t - 10) * wave) / 2 : std::pow(2.f, -20 * t + 10) * wave / 2 + 1;
}

// Calls the raw formula directly, which is fine because 1 - t also stays inside 0..1 here.
float InBounceRaw(float t) { return 1 - OutBounceRaw(1 - t); }
float InOutBounceRaw(float t) {
  // Each half replays a whole bounce at half height: t = 0.25 gives (1 - 0.765625) / 2, about
  // 0.117.
  return t < 0.5f ? (1 - OutBounceRaw(1 - 2 * t)) / 2 : (1 + OutBounceRaw(2 * t - 1)) / 2;
}

// One table row; the name points to a string literal, so it needs no owner.
struct Entry {
  const char* name;
  EasingFunction function;
};

// Indexed by the Ease value.
constexpr std::array<Entry, kEaseCount> kTable{{
    {"Linear", Easing::Linear},         {"InBack", Easing::InBack},
    {"InBounce", Easing::InBounce},     {"InCirc", Easing::InCirc},
    {"InCubic", Easing::InCubic},       {"InElastic", Easing::InElastic},
    {"InExpo", Easing::InExpo},         {"InQuad", Easing::InQuad},
    {"InQuart", Easing::InQuart},       {"InQuint", Easing::InQuint},
    {"InSine", Easing::InSine},         {"OutBack", Easing::OutBack},
    {"OutBounce", Easing::OutBounce},   {"OutCirc", Easing::OutCirc},
    {"OutCubic", Easing::OutCubic},     {"OutElastic", Easing::OutElastic},
    {"OutExpo", Easing::OutExpo},       {"OutQuad", Easing::OutQuad},
    {"OutQuart", Easing::OutQuart},     {"OutQuint", Easing::OutQuint},
    {"OutSine", Easing::OutSine},       {"InOutBack", Easing::InOutBack},
    {"InOutBounce", Easing::InOutBounce}, {"InOutCirc", Easing::InOutCirc},
    {"InOutCubic", Easing::InOutCubic}, {"InOutElastic", Easing::InOutElastic},
    {"InOutExpo", Easing::InOutExpo},   {"InOutQuad", Easing::InOutQuad},
    {"InOutQuart", Easing::InOutQuart}, {"InOutQuint", Easing::InOutQuint},
    {"InOutSine", Easing::InOutSine},
}};

}  // namespace

namespace Easing {
// A new curve needs its raw formula, a wrapper here, a declaration, an enum value, a higher
// kEaseCount and a table row at the matching index. A missing row still compiles and leaves null
// pointers at the end of the table.
float Linear(float t) { return Pinned<LinearRaw>(t); }
float InBack(float t) { return Pinned<InBackRaw>(t); }
float InBounce(float t) { return Pinned<InBounceRaw>(t); }
float InCirc(float t) { return Pinned<InCircRaw>(t); }
float InCubic(float t) { return Pinned<InCubicRaw>(t); }
float InElastic(float t) { return Pinned<InElasticRaw>(t); }
float InExpo(float t) { return Pinned<InExpoRaw>(t); }
float InQuad(float t) { return Pinned<InQuadRaw>(t); }
float InQuart(float t) { return Pinned<InQuartRaw>(t); }
float InQuint(float t) { return Pinned<InQuintRaw>(t); }
float InSine(float t) { return Pinned<InSineRaw>(t); }
float OutBack(float t) { return Pinned<OutBackRaw>(t); }
float OutBounce(float t) { return Pinned<OutBounceRaw>(t); }
float OutCirc(float t) { return Pinned<OutCircRaw>(t); }
float OutCubic(float t) { return Pinned<OutCubicRaw>(t); }
float OutElastic(float t) { return Pinned<OutElasticRaw>(t); }
float OutExpo(float t) { return Pinned<OutExpoRaw>(t); }
float OutQuad(float t) { return Pinned<OutQuadRaw>(t); }
float OutQuart(float t) { return Pinned<OutQuartRaw>(t); }
float OutQuint(float t) { return Pinned<OutQuintRaw>(t); }
float OutSine(float t) { return Pinned<OutSineRaw>(t); }
float InOutBack(float t) { return Pinned<InOutBackRaw>(t); }
float InOutBounce(float t) { return Pinned<InOutBounceRaw>(t); }
float InOutCirc(float t) { return Pinned<InOutCircRaw>(t); }
float InOutCubic(float t) { return Pinned<InOutCubicRaw>(t); }
float InOutElastic(float t) { return Pinned<InOutElasticRaw>(t); }
float InOutExpo(float t) { return Pinned<InOutExpoRaw>(t); }
float InOutQuad(float t) { return Pinned<InOutQuadRaw>(t); }
float InOutQuart(float t) { return Pinned<InOutQuartRaw>(t); }
float InOutQuint(float t) { return Pinned<InOutQuintRaw>(t); }
float InOutSine(float t) { return Pinned<InOutSineRaw>(t); }
}  // namespace Easing

// An Ease can hold any int32_t, since a cast from an integer is not checked. This test guards the
// table index in both lookups below.
bool IsKnownEase(Ease ease) {
  const auto value = static_cast<int32_t>(ease);
  return value >= 0 && value < kEaseCount;
}

// Never returns null, so the result can be called without a check. The warning is written on each
// lookup of an unknown value, not on each call of the curve.
EasingFunction GetEasingFunction(Ease ease) {
  if (!IsKnownEase(ease)) {
    vesk::log::warning("Unknown ease " + std::to_string(static_cast<int32_t>(ease)) +
                       "; OutCubic is used instead");
    return Easing::OutCubic;
  }
  return kTable[static_cast<size_t>(ease)].function;
}

// Unlike GetEasingFunction, this does not substitute OutCubic: 99 gives "99", which keeps the
// received value visible in a message.
std::string EaseName(Ease ease) {
  if (!IsKnownEase(ease)) return std::to_string(static_cast<int32_t>(ease));
  return kTable[static_cast<size_t>(ease)].name;
}

}  // namespace VeskEditEngine::Common
