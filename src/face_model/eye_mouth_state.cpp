/*
 * Measures how open the eyes are and snaps nearly shut eyes and lips together by overwriting
 * landmarks in place. Curves built from those landmarks therefore come out closed only if they are
 * built after the check has run.
 */
#include "face_model/eye_mouth_state.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "face_model/face_landmarks.h"

namespace VeskEditEngine {
namespace {

using vesk::Vector2;

void RequireLandmarks(size_t size, const char* what) {
  if (size < kLandmarkCount)
    throw std::invalid_argument(std::string(what) + " needs 106 landmarks, got " + std::to_string(size));
}

float OpenFactor(float ratio) {
  if (ratio >= 0.28f) return 1.0f;
  // A ratio of 0.16 or less gives 0, and 0.22 gives about 0.55. A NaN ratio, as from 0/0, also
  // gives 0, because std::max keeps its first argument.
  return std::sqrt(std::max(0.0f, ratio - 0.16f) * 5.0f);
}

// Moves `point` onto `target`, leaving 0.1 % of its own position.
void OntoLid(Vector2& point, Vector2 target) { point = target * 0.999f + point * 0.001f; }

}  // namespace

Vector2 ComputeEyeOpenFactor(std::span<const Vector2> L) {
  RequireLandmarks(L.size(), "ComputeEyeOpenFactor");
  const float rl = Vector2::Distance(L[72], L[73]) / Vector2::Distance(L[52], L[55]);
  const float rr = Vector2::Distance(L[75], L[76]) / Vector2::Distance(L[58], L[61]);
  return {OpenFactor(rl), OpenFactor(rr)};
}

void CheckIsEyeClosed(std::span<Vector2> L) {
  RequireLandmarks(L.size(), "CheckIsEyeClosed");
  const Vector2 factor = ComputeEyeOpenFactor(L);
  // A factor of 0.2 corresponds to a lid ratio of 0.168.
  if (factor.x < 0.2f) {
    OntoLid(L[53], L[57]);
    OntoLid(L[72], L[73]);
    OntoLid(L[54], L[56]);
    OntoLid(L[74], L[73]);
  }
  if (factor.y < 0.2f) {
    OntoLid(L[59], L[63]);
    OntoLid(L[75], L[76]);
    OntoLid(L[60], L[62]);
    OntoLid(L[77], L[76]);
  }
}

void CheckIsMouthClosed(std::span<Vector2> L) {
  RequireLandmarks(L.size(), "CheckIsMouthClosed");
  const float gap = Vector2::Distance(L[98], L[102]) / Vector2::Distance(L[43], L[49]);
  // A gap of 5 against a length of 100 counts as closed. A zero length gives infinity or NaN,
  // which fails the test and leaves the lips alone.
  if (static_cast<double>(gap) < 0.07) {
    const Vector2 apart(0.001f, 0.001f);
    L[97] = L[103] + apart;
    L[98] = L[102] + apart;
    L[99] = L[101] + apart;
  }
}

}  // namespace VeskEditEngine
