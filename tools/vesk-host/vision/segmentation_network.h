#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vision/tflite_model.h"

namespace vesk::host::vision {

// A float image network from a TensorFlow Lite file, run on the CPU by XNNPACK: one NHWC
// input [1, H, W, C] and one output [1, H', W', C'], both float32. The graph is built from
// the file's own operators and weights; fp16 constants behind DEQUANTIZE operators are
// widened once when the network is built.
//
// Operators understood: ADD, MUL (with broadcasting), CONV_2D, DEPTHWISE_CONV_2D,
// AVERAGE_POOL_2D, RELU, RELU6, HARD_SWISH, LOGISTIC, RESIZE_BILINEAR (all three
// sampling conventions), DEQUANTIZE of constants, and the custom transposed convolution
// with bias "Convolution2DTransposeBias". Anything else makes Create fail with a line
// naming the operator, so an unknown file is refused rather than run wrongly.
class SegmentationNetwork {
 public:
  // std::nullopt-like: nullptr with `error` set when the model cannot be run.
  static std::unique_ptr<SegmentationNetwork> Create(const TfliteModel& model, std::string& error);
  ~SegmentationNetwork();

  SegmentationNetwork(const SegmentationNetwork&) = delete;
  SegmentationNetwork& operator=(const SegmentationNetwork&) = delete;

  // Shapes of the single input and output, NHWC.
  const std::vector<int>& InputShape() const { return inputShape_; }
  const std::vector<int>& OutputShape() const { return outputShape_; }

  // Runs the network on `input` (InputShape's element count) into `output` (OutputShape's).
  // False with `error` set when the sizes do not match or the runtime fails. Not safe to
  // call from two threads at once.
  bool Run(std::span<const float> input, std::span<float> output, std::string& error);

 private:
  SegmentationNetwork() = default;

  struct Runtime;
  std::unique_ptr<Runtime> runtime_;
  std::vector<int> inputShape_;
  std::vector<int> outputShape_;
};

}  // namespace vesk::host::vision
