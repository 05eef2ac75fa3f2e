#pragma once

#include "face_model/test_data.h"
#include "vesk/vesk_host.h"

namespace vesk::test {

// Answers the engine's face request ("editUpdateFaceData") through the C host API with the
// engine's own sample face, as a host's detector would. Tests that use it link face_model.
inline void AnswerWithSampleFace(vesk_host_result* result) {
  const VeskEditEngine::NativeFacesData faces = VeskEditEngine::TestData();
  vesk_host_result_object(result);
  vesk_host_result_set_floats(result, "pointsPtr", faces.points.data(), faces.points.size());
  vesk_host_result_begin_object(result, "face1");
  vesk_host_result_set_int(result, "faceID", 1);
  vesk_host_result_end_object(result);
  vesk_host_result_set_int(result, "faceCount", faces.faceCount);
}

}  // namespace vesk::test
