#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vision/tflite_model.h"

namespace vesk::host::vision {

// A float network from a TensorFlow Lite file, run on the CPU by XNNPACK: one NHWC image
// input [1, H, W, C] and one or more float outputs of up to four axes. The graph is built
// from the file's own operators and weights; fp16 constants behind DEQUANTIZE operators
// are widened once when the network is built.
//
// Operators understood: ADD, MUL (with broadcasting), CONV_2D, DEPTHWISE_CONV_2D,
// AVERAGE_POOL_2D, MAX_POOL_2D, PAD (constant zeros), RESHAPE, PRELU (one slope per
// channel), RELU, RELU6, HARD_SWISH, LOGISTIC, RESIZE_BILINEAR (all three sampling
// conventions), DEQUANTIZE of constants, CONCATENATION into a graph output (joined after
// the run: the runtime has no such node), and the custom transposed convolution with bias
// "Convolution2DTransposeBias". Anything else makes Create fail with a line naming the
// operator, so an unknown file is refused rather than run wrongly.
class TfliteNetwork {
 public:
  // nullptr with `error` set when the model cannot be run.
  static std::unique_ptr<TfliteNetwork> Create(const TfliteModel& model, std::string& error);
  // The network in the file at `path` (`what` names it in the error: "no WHAT at PATH"
  // when the file is missing, empty or far too large, otherwise PATH and why not).
  static std::unique_ptr<TfliteNetwork> Load(const std::string& path, const std::string& what, std::string& error);
  ~TfliteNetwork();

  TfliteNetwork(const TfliteNetwork&) = delete;
  TfliteNetwork& operator=(const TfliteNetwork&) = delete;

  // Shapes of the input (NHWC) and of the outputs, in the file's order.
  const std::vector<int>& InputShape() const { return inputShape_; }
  const std::vector<int>& OutputShape(size_t output = 0) const { return outputShapes_[output]; }
  size_t OutputCount() const { return outputShapes_.size(); }

  // Runs the network on `input` (InputShape's element count) into `outputs`, one span per
  // output of OutputShape's element count. False with `error` set when the sizes do not
  // match or the runtime fails. Not safe to call from two threads at once.
  bool Run(std::span<const float> input, std::span<const std::span<float>> outputs, std::string& error);
  // The same for a network with a single output.
  bool Run(std::span<const float> input, std::span<float> output, std::string& error);

 private:
  TfliteNetwork() = default;

  struct Runtime;
  std::unique_ptr<Runtime> runtime_;
  std::vector<int> inputShape_;
  std::vector<std::vector<int>> outputShapes_;
};

}  // namespace vesk::host::vision
