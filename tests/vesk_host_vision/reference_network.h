#pragma once

#include <string>
#include <vector>

#include "vision/tflite_model.h"

namespace vesk::host::vision::test {

// A plain, slow interpreter of the operators the host's networks use, written from the
// operators' definitions with nothing shared with the runtime under test: the runtime's
// mapping of each operator (padding, layouts, sampling conventions, the custom transposed
// convolution, padding, pooling, joins) is checked against it. Loops over every output element; float64 sums.
//
// Returns the model's single output for `input` (the model's single input, NHWC), or an
// empty vector with `error` set on an operator it does not know.
std::vector<float> RunReferenceNetwork(const TfliteModel& model, const std::vector<float>& input, std::string& error);
// Every output of the model, in its order; empty on an operator it does not know.
std::vector<std::vector<float>> RunReferenceNetworkOutputs(const TfliteModel& model, const std::vector<float>& input,
                                                           std::string& error);

}  // namespace vesk::host::vision::test
