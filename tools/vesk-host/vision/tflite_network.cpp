/*
 * Turns a parsed TensorFlow Lite model into an XNNPACK runtime and runs it on float buffers. Load
 * reads and parses a file and hands the model to Create, which checks the model's input and
 * outputs, plans the concatenations done on the CPU, numbers the external values, and lets
 * GraphBuilder translate the operators in file order. The widened weights, part buffers and
 * runtime live together in Runtime, because the runtime keeps using the weights after the builder
 * and the model are gone. Run binds the caller's buffers by external id, invokes the runtime, then
 * joins the parts into the outputs it could not make.
 */
#include "vision/tflite_network.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include <fp16.h>
#include <xnnpack.h>

namespace vesk::host::vision {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
// Bounds on every tensor, far above any image network this host runs.
constexpr int kMostPerAxis = 1 << 14;
// 2^26 elements, which is 256 MiB as floats. The limit holds for the whole tensor, since four axes
// that each pass the per-axis limit could still multiply to 2^56.
constexpr size_t kMostElements = size_t{1} << 26;
constexpr size_t kMostOutputs = 16;
// Far above any network this host runs; a bigger file is not read into memory.
constexpr std::uintmax_t kMostFileBytes = 64u << 20;

// An empty shape is a scalar and gives 1. Dimensions are expected to be positive: a negative one
// would turn into a huge unsigned factor.
size_t ElementCount(const std::vector<int>& shape) {
  size_t n = 1;
  for (int d : shape) n *= static_cast<size_t>(d);
  return n;
}

// A graph output that the runtime cannot make itself: the concatenation of `parts` along
// `axis`, joined on the CPU after the run. Each part is an external output of the graph.
struct JoinedOutput {
  size_t output = 0;             // index among the model's outputs
  // Counted from the front: planning has already turned a negative axis into its positive form.
  int axis = 0;
  std::vector<int> parts;        // tensor indices
  // Parallel to `parts`. Planning leaves it empty; Create fills it once the external ids are
  // handed out.
  std::vector<uint32_t> partIds; // their external value ids
};

// The function-local static makes initialization happen once, even with several threads calling,
// and remembers a failure, so later calls do not try again.
bool XnnReady() {
  static const bool ready = xnn_initialize(nullptr) == xnn_status_success;
  return ready;
}

// The clamp a fused activation code of the schema stands for.
bool ActivationRange(int32_t code, float& lo, float& hi) {
  switch (code) {
    case 0: lo = -kInf, hi = kInf; return true;  // none
    case 1: lo = 0, hi = kInf; return true;      // relu
    case 2: lo = -1, hi = 1; return true;        // relu -1..1
    case 3: lo = 0, hi = 6; return true;         // relu6
    // Activations that are no plain clamp cannot be folded into an operator's output range, so the
    // operator is refused rather than run without its activation.
    default: return false;
  }
}

// Explicit zero padding of one axis for the schema's SAME (0) and VALID (1) codes.
struct Pad {
  uint32_t before = 0, after = 0;
};
// Works out the padding and checks it against the output size the model records; false means the
// two disagree or the code is unknown. Callers must pass a non-zero stride, since both formulas
// divide by it.
bool AxisPadding(int32_t padding, int in, int out, int kernel, int stride, int dilation, Pad& pad) {
  // The span a dilated kernel covers: a kernel of 3 with dilation 2 touches 5 positions.
  const int effective = (kernel - 1) * dilation + 1;
  // VALID leaves `pad` at its zero defaults. An axis of 10 with kernel 3 and stride 2 must give
  // (10 - 3) / 2 + 1 = 4.
  if (padding == 1) return out == (in - effective) / stride + 1;
  if (padding != 0 || out != (in + stride - 1) / stride) return false;
  // What the last window needs beyond the input. For 224 in, 112 out, kernel 3 and stride 2 this
  // is 111 * 2 + 3 - 224 = 1. It is clamped at 0 because a stride larger than the kernel can leave
  // input unused.
  const int total = std::max((out - 1) * stride + effective - in, 0);
  // The odd element goes after, as TensorFlow does it: a total of 1 becomes 0 before and 1 after.
  // Swapping the halves would shift every window by one pixel.
  pad = {static_cast<uint32_t>(total / 2), static_cast<uint32_t>(total - total / 2)};
  return true;
}

// Builds the XNNPACK subgraph of a model, operator by operator.
class GraphBuilder {
 public:
  // `external` maps the tensors the caller reads or writes to their external value ids.
  GraphBuilder(const TfliteModel& model, xnn_subgraph_t graph, std::vector<std::vector<float>>& weights,
               std::map<int, uint32_t> external, const std::vector<JoinedOutput>& joined)
      : model_(model), graph_(graph), weights_(weights), ids_(model.Tensors().size(), XNN_INVALID_VALUE_ID),
        external_(std::move(external)), joined_(joined) {}

  // Call once per operator, in the model's order, because later operators rely on the ids and
  // folded constants earlier ones recorded. After a false return the graph is half built and has
  // to be thrown away.
  bool Add(const TfliteOperator& op, std::string& error);

 private:
  // Does no range check, so an index that may be -1 (an optional input left out) has to be tested
  // before it gets here.
  const TfliteTensor& T(int index) const { return model_.Tensors()[index]; }
  const std::vector<int>& Shape(int index) const { return T(index).shape; }
  // Always returns false, so that callers can write `return Fail(...)` or chain it after `||`
  // behind a runtime call.
  bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  // Float contents of a constant tensor (widened from fp16 when needed); nullptr when the
  // tensor is computed.
  const float* Constant(int index);
  // The XNNPACK value of a tensor, defined on first use.
  bool Value(int index, uint32_t& id);

  // A constant defined again with other dimensions (a per-channel slope as [C]).
  bool ConstantAs(int index, const std::vector<size_t>& dims, uint32_t& id);
  // The int32 contents of a constant tensor; empty when it has none.
  std::vector<int32_t> Ints(int index) const;

  bool Conv(const TfliteOperator& op, bool depthwise, std::string& error);
  bool Pool(const TfliteOperator& op, bool max, std::string& error);
  bool PadOp(const TfliteOperator& op, std::string& error);
  bool Reshape(const TfliteOperator& op, std::string& error);
  bool Prelu(const TfliteOperator& op, std::string& error);
  bool Concatenation(const TfliteOperator& op, std::string& error);
  bool Resize(const TfliteOperator& op, std::string& error);
  bool TransposeConv(const TfliteOperator& op, std::string& error);

  const TfliteModel& model_;
  xnn_subgraph_t graph_;
  std::vector<std::vector<float>>& weights_;
  // One entry per model tensor, XNN_INVALID_VALUE_ID until Value defines it. This is how the
  // operator that writes a tensor and those that read it end up on the same graph value.
  std::vector<uint32_t> ids_;
  std::map<int, int> dequantized_;       // output tensor -> its constant fp16 source
  // Pointers into the inner buffers of weights_. They stay good when weights_ grows, because
  // moving a vector keeps its heap buffer; resizing an inner vector would break them.
  std::map<int, const float*> constants_;
  std::map<int, uint32_t> external_;
  const std::vector<JoinedOutput>& joined_;
};

// Looks in the cache first, so weights shared by several operators are widened and stored once. A
// tensor produced by DEQUANTIZE has no bytes of its own, so its source's type, size and bytes are
// read instead.
const float* GraphBuilder::Constant(int index) {
  if (const auto found = constants_.find(index); found != constants_.end()) return found->second;
  const auto source = dequantized_.find(index);
  const TfliteTensor& t = T(source == dequantized_.end() ? index : source->second);
  const size_t n = t.ElementCount();
  std::vector<float> values(n);
  // The byte count must match the shape exactly. A computed tensor has no bytes and therefore
  // falls through to nullptr, which is how callers tell that an input is not constant.
  if (t.type == static_cast<int8_t>(TfliteType::kFloat32) && t.data.size() == n * 4) {
    std::memcpy(values.data(), t.data.data(), n * 4);
  } else if (t.type == static_cast<int8_t>(TfliteType::kFloat16) && t.data.size() == n * 2) {
    for (size_t i = 0; i < n; ++i) {
      uint16_t h;
      // Copied through a local because the file's bytes carry no alignment guarantee for a 16-bit
      // read.
      std::memcpy(&h, t.data.data() + 2 * i, 2);
      values[i] = fp16_ieee_to_fp32_value(h);
    }
  } else {
    return nullptr;
  }
  // Ownership goes to the Runtime's weights, not to the builder, which is destroyed when Create
  // returns.
  weights_.push_back(std::move(values));
  return constants_[index] = weights_.back().data();
}

bool GraphBuilder::Value(int index, uint32_t& id) {
  // Catches the -1 of an omitted input before it is used to index ids_.
  if (index < 0) return false;
  if (ids_[index] != XNN_INVALID_VALUE_ID) {
    id = ids_[index];
    return true;
  }
  // A damaged file must not make the runtime reserve absurd amounts of memory.
  size_t elements = 1;
  // Up to four axes of at most 2^14 multiply to at most 2^56, which fits a 64-bit size_t. A longer
  // shape could wrap, but the rank test below refuses it whatever the product is.
  for (int d : Shape(index)) {
    if (d < 1 || d > kMostPerAxis) return false;
    elements *= static_cast<size_t>(d);
  }
  if (Shape(index).size() > 4 || elements > kMostElements) return false;
  // Decided on first use and then fixed by ids_, so a DEQUANTIZE has to be added before the first
  // operator that reads its output.
  const bool constant = !T(index).data.empty() || dequantized_.contains(index);
  const float* data = constant ? Constant(index) : nullptr;
  if (constant && !data) return false;
  // Graph values are all declared fp32, so a computed tensor of another type cannot be
  // represented.
  if (!constant && T(index).type != static_cast<int8_t>(TfliteType::kFloat32)) return false;
  std::vector<size_t> dims(Shape(index).begin(), Shape(index).end());
  uint32_t external = XNN_INVALID_VALUE_ID, flags = 0;
  if (const auto found = external_.find(index); found != external_.end()) {
    external = found->second;
    // The external map holds the single input and the values read out after a run, so whatever is
    // not the input is an output.
    flags = index == model_.Inputs()[0] ? XNN_VALUE_FLAG_EXTERNAL_INPUT : XNN_VALUE_FLAG_EXTERNAL_OUTPUT;
  }
  // Null `data` declares a value computed at run time; otherwise the runtime reads the constant
  // from this pointer. An invalid external id makes the value internal to the graph.
  if (xnn_define_tensor_value(graph_, xnn_datatype_fp32, dims.size(), dims.data(), data, external, flags, &id) !=
      xnn_status_success) {
    return false;
  }
  // Recorded only after success, so a failed definition never leaves an id behind that looks
  // usable.
  ids_[index] = id;
  return true;
}

// Defines a fresh value on each call and leaves ids_ alone, so the tensor's ordinary value keeps
// its own shape. Both values share one widened copy of the data. The element count must stay the
// same, or the runtime would read past the buffer.
bool GraphBuilder::ConstantAs(int index, const std::vector<size_t>& dims, uint32_t& id) {
  const float* data = Constant(index);
  size_t n = 1;
  for (size_t d : dims) n *= d;
  return data && n == T(dequantized_.contains(index) ? dequantized_.at(index) : index).ElementCount() &&
         xnn_define_tensor_value(graph_, xnn_datatype_fp32, dims.size(), dims.data(), data, XNN_INVALID_VALUE_ID, 0,
                                 &id) == xnn_status_success;
}

std::vector<int32_t> GraphBuilder::Ints(int index) const {
  const TfliteTensor& t = T(index);
  const size_t n = t.ElementCount();
  // A computed tensor or one of another type gives an empty list, which PadOp then catches by
  // comparing the number of counts with the rank.
  if (t.type != static_cast<int8_t>(TfliteType::kInt32) || t.data.size() != n * 4) return {};
  std::vector<int32_t> values(n);
  std::memcpy(values.data(), t.data.data(), n * 4);
  return values;
}

bool GraphBuilder::Conv(const TfliteOperator& op, bool depthwise, std::string& error) {
  // Options: padding, stride w, stride h, [depth multiplier], activation, dilation w, dilation h.
  const size_t a = depthwise ? 4 : 3;
  const int32_t padding = op.Option(0, 0), strideW = op.Option(1, 1), strideH = op.Option(2, 1);
  const int32_t dilW = op.Option(a + 1, 1), dilH = op.Option(a + 2, 1);
  float lo, hi;
  if (!ActivationRange(op.Option(a, 0), lo, hi)) return Fail(error, "unsupported fused activation");
  if (op.inputs.size() < 2 || op.outputs.size() != 1) return Fail(error, "convolution needs input, filter and output");
  const std::vector<int>& in = Shape(op.inputs[0]);
  const std::vector<int>& filter = Shape(op.inputs[1]);
  const std::vector<int>& out = Shape(op.outputs[0]);
  if (in.size() != 4 || filter.size() != 4 || out.size() != 4) return Fail(error, "convolution shapes are not 4-D");
  Pad py, px;
  // Axis 1 is height and axis 2 is width, in the images and in both filter layouts, so the same
  // indices serve plain and depthwise convolutions.
  if (!AxisPadding(padding, in[1], out[1], filter[1], strideH, dilH, py) ||
      !AxisPadding(padding, in[2], out[2], filter[2], strideW, dilW, px)) {
    return Fail(error, "convolution padding does not give the output size");
  }
  uint32_t input, weights, bias = XNN_INVALID_VALUE_ID, output;
  // Constant is asked before Value because Value would also accept a computed tensor as weights.
  // An omitted bias, whether a missing third input or -1, keeps the invalid id, which tells the
  // runtime that there is none.
  if (!Value(op.inputs[0], input) || !Constant(op.inputs[1]) || !Value(op.inputs[1], weights) ||
      (op.inputs.size() > 2 && op.inputs[2] >= 0 && (!Constant(op.inputs[2]) || !Value(op.inputs[2], bias))) ||
      !Value(op.outputs[0], output)) {
    return Fail(error, "convolution needs constant float weights");
  }
  const auto kh = static_cast<uint32_t>(filter[1]), kw = static_cast<uint32_t>(filter[2]);
  const xnn_status status =
      depthwise ? xnn_define_depthwise_convolution_2d(graph_, py.before, px.after, py.after, px.before, kh, kw,
                                                      strideH, strideW, dilH, dilW, op.Option(3, 1),
                                                      static_cast<size_t>(in[3]), lo, hi, input, weights, bias,
                                                      output, 0)
                : xnn_define_convolution_2d(graph_, py.before, px.after, py.after, px.before, kh, kw, strideH,
                                            strideW, dilH, dilW, 1, static_cast<size_t>(in[3]),
                                            static_cast<size_t>(filter[0]), lo, hi, input, weights, bias, output, 0);
  return status == xnn_status_success || Fail(error, "the runtime refused a convolution");
}

bool GraphBuilder::Pool(const TfliteOperator& op, bool max, std::string& error) {
  // Options: padding, stride w, stride h, filter w, filter h, activation.
  float lo, hi;
  if (!ActivationRange(op.Option(5, 0), lo, hi)) return Fail(error, "unsupported fused activation");
  if (op.inputs.size() != 1 || op.outputs.size() != 1) return Fail(error, "pooling needs one input and one output");
  const std::vector<int>& in = Shape(op.inputs[0]);
  const std::vector<int>& out = Shape(op.outputs[0]);
  uint32_t input, output;
  if (in.size() != 4 || out.size() != 4 || !Value(op.inputs[0], input) || !Value(op.outputs[0], output)) {
    return Fail(error, "pooling needs 4-D float tensors");
  }
  const int32_t padding = op.Option(0, 0), sw = op.Option(1, 1), sh = op.Option(2, 1);
  const int32_t fw = op.Option(3, 1), fh = op.Option(4, 1);
  if (max) {
    // The largest value of each window; padding never wins, so SAME windows may overhang.
    Pad py, px;
    if (fw < 1 || fh < 1 || sw < 1 || sh < 1 || !AxisPadding(padding, in[1], out[1], fh, sh, 1, py) ||
        !AxisPadding(padding, in[2], out[2], fw, sw, 1, px) || out[3] != in[3]) {
      return Fail(error, "max pooling padding does not give the output size");
    }
    return xnn_define_max_pooling_2d(graph_, py.before, px.after, py.after, px.before, fh, fw, sh, sw, 1, 1, lo, hi,
                                     input, output, 0) == xnn_status_success ||
           Fail(error, "the runtime refused a max pooling");
  }
  // A window that covers the whole input, such as 7x7 over a 7x7 map, is a plain mean per channel,
  // so neither stride nor padding code matters here.
  if (out[1] == 1 && out[2] == 1 && fh == in[1] && fw == in[2]) {
    return xnn_define_global_average_pooling_2d(graph_, lo, hi, input, output, 0) == xnn_status_success ||
           Fail(error, "the runtime refused a global average pooling");
  }
  // Windows that reach over the border would average the padding in; only unpadded ones run.
  Pad py, px;
  // SAME is accepted when it happens to need no padding: 8 in, window 2 and stride 2 give 4 out
  // and a total of 0. With 7 in, the total is 3 * 2 + 2 - 7 = 1 and the pooling is refused.
  if (!AxisPadding(padding, in[1], out[1], fh, sh, 1, py) || !AxisPadding(padding, in[2], out[2], fw, sw, 1, px) ||
      py.before + py.after + px.before + px.after != 0) {
    return Fail(error, "average pooling with padding is not supported");
  }
  return xnn_define_average_pooling_2d(graph_, 0, 0, 0, 0, fh, fw, sh, sw, lo, hi, input, output, 0) ==
             xnn_status_success ||
         Fail(error, "the runtime refused an average pooling");
}

bool GraphBuilder::Resize(const TfliteOperator& op, std::string& error) {
  // Options: new height, new width (both unused: the output tensor has the size), align
  // corners, half-pixel centres.
  const std::vector<int>& out = Shape(op.outputs[0]);
  uint32_t input, output;
  if (out.size() != 4 || !Value(op.inputs[0], input) || !Value(op.outputs[0], output)) {
    return Fail(error, "bilinear resize needs 4-D float tensors");
  }
  const bool alignCorners = op.Option(2, 0) != 0, halfPixel = op.Option(3, 0) != 0;
  if (alignCorners && halfPixel) return Fail(error, "bilinear resize asks for two sampling conventions");
  // The three conventions sample different places. Enlarging 4 to 8, output pixel 1 reads position
  // 3/7 with aligned corners, 0.25 with half-pixel centres (XNNPACK's default, hence 0) and 0.5 in
  // legacy mode. The wrong flag would shift the feature maps slightly without any error.
  const uint32_t flags = alignCorners ? XNN_FLAG_ALIGN_CORNERS : halfPixel ? 0 : XNN_FLAG_TENSORFLOW_LEGACY_MODE;
  return xnn_define_static_resize_bilinear_2d(graph_, out[1], out[2], input, output, flags) == xnn_status_success ||
         Fail(error, "the runtime refused a bilinear resize");
}

bool GraphBuilder::PadOp(const TfliteOperator& op, std::string& error) {
  // Inputs: the tensor and a constant int32 [rank, 2] of (before, after) counts per axis.
  if (op.inputs.size() != 2 || op.outputs.size() != 1) return Fail(error, "PAD needs a tensor and its paddings");
  const std::vector<int>& in = Shape(op.inputs[0]);
  const std::vector<int>& out = Shape(op.outputs[0]);
  const std::vector<int32_t> counts = Ints(op.inputs[1]);
  if (in.size() != out.size() || counts.size() != 2 * in.size()) return Fail(error, "PAD needs constant paddings");
  std::vector<size_t> before(in.size()), after(in.size());
  for (size_t axis = 0; axis < in.size(); ++axis) {
    const int32_t b = counts[2 * axis], a = counts[2 * axis + 1];
    // Negative counts would mean cropping, which a pad node cannot do. An axis of 112 with counts
    // 1 and 1 must be recorded as 114 in the output tensor.
    if (b < 0 || a < 0 || in[axis] + b + a != out[axis]) return Fail(error, "PAD paddings do not give the output size");
    before[axis] = static_cast<size_t>(b);
    after[axis] = static_cast<size_t>(a);
  }
  uint32_t input, output;
  if (!Value(op.inputs[0], input) || !Value(op.outputs[0], output)) return Fail(error, "PAD needs float tensors");
  return xnn_define_static_constant_pad(graph_, before.data(), after.data(), 0.0f, input, output, 0) ==
             xnn_status_success ||
         Fail(error, "the runtime refused a PAD");
}

bool GraphBuilder::Reshape(const TfliteOperator& op, std::string& error) {
  // The new shape is the output tensor's; a second input holding it again is not needed.
  if (op.inputs.empty() || op.outputs.size() != 1) return Fail(error, "RESHAPE needs a tensor");
  const std::vector<int>& out = Shape(op.outputs[0]);
  // A reshape keeps the elements in order and only regroups them, so [1, 16, 16, 6] may become [1,
  // 512, 3], both 1536 elements.
  if (ElementCount(out) != T(op.inputs[0]).ElementCount()) return Fail(error, "RESHAPE changes the element count");
  const std::vector<size_t> dims(out.begin(), out.end());
  uint32_t input, output;
  if (!Value(op.inputs[0], input) || !Value(op.outputs[0], output)) return Fail(error, "RESHAPE needs float tensors");
  return xnn_define_static_reshape(graph_, dims.size(), dims.data(), input, output, 0) == xnn_status_success ||
         Fail(error, "the runtime refused a RESHAPE");
}

bool GraphBuilder::Prelu(const TfliteOperator& op, std::string& error) {
  // x for x >= 0, slope * x below, one constant slope per channel (stored as [1, 1, C]).
  if (op.inputs.size() != 2 || op.outputs.size() != 1) return Fail(error, "PRELU needs a tensor and its slopes");
  const std::vector<int>& in = Shape(op.inputs[0]);
  // Slopes stored as fp16 arrive through a DEQUANTIZE, so they are counted on the source tensor,
  // the same one ConstantAs compares with.
  const int source = dequantized_.contains(op.inputs[1]) ? dequantized_.at(op.inputs[1]) : op.inputs[1];
  if (in.size() != 4 || Shape(op.outputs[0]) != in || T(source).ElementCount() != static_cast<size_t>(in[3])) {
    return Fail(error, "PRELU needs a 4-D tensor and one slope per channel");
  }
  uint32_t input, slope, output;
  // Value would declare the slope with its stored shape [1, 1, C]; the node is given the one-axis
  // form [C] instead. A computed slope tensor fails here, since Constant has no data for it.
  if (!Value(op.inputs[0], input) || !ConstantAs(op.inputs[1], {static_cast<size_t>(in[3])}, slope) ||
      !Value(op.outputs[0], output)) {
    return Fail(error, "PRELU needs constant float slopes");
  }
  return xnn_define_prelu(graph_, input, slope, output, 0) == xnn_status_success ||
         Fail(error, "the runtime refused a PRELU");
}

bool GraphBuilder::Concatenation(const TfliteOperator& op, std::string& error) {
  // Planned before the graph is built (see PlanJoinedOutputs): the parts are already
  // external outputs and the join happens after the run. Any other is refused.
  for (const JoinedOutput& j : joined_) {
    if (model_.Outputs()[j.output] == op.outputs[0]) {
      for (int part : j.parts) {
        // The parts must have been defined by operators added earlier; an undefined one would
        // leave its buffer unwritten and the join would copy stale values.
        if (ids_[part] == XNN_INVALID_VALUE_ID) return Fail(error, "CONCATENATION of a tensor no operator makes");
      }
      // Success without adding a node: the joined output has no value in the graph, and Run fills
      // it with Join.
      return true;
    }
  }
  return Fail(error, "CONCATENATION is only supported into a graph output");
}

bool GraphBuilder::TransposeConv(const TfliteOperator& op, std::string& error) {
  // The options are a raw struct of three 32-bit integers: padding (1 same, 2 valid, its
  // own codes, not the schema's), stride w, stride h.
  int32_t raw[3];
  if (op.customOptions.size() < sizeof(raw)) return Fail(error, "transposed convolution options are too short");
  std::memcpy(raw, op.customOptions.data(), sizeof(raw));
  const int32_t sw = raw[1], sh = raw[2];
  if ((raw[0] != 1 && raw[0] != 2) || sw < 1 || sh < 1) return Fail(error, "bad transposed convolution options");
  if (op.inputs.size() < 2 || op.outputs.size() != 1) return Fail(error, "transposed convolution needs input and filter");
  const std::vector<int>& in = Shape(op.inputs[0]);
  const std::vector<int>& filter = Shape(op.inputs[1]);
  const std::vector<int>& out = Shape(op.outputs[0]);
  if (in.size() != 4 || filter.size() != 4 || out.size() != 4) return Fail(error, "transposed convolution shapes are not 4-D");
  // out = (in - 1) * stride + kernel - padding + adjustment, with the padding split evenly.
  const auto axis = [&](int i, int o, int k, int s, Pad& pad, uint32_t& adjustment) {
    const int full = (i - 1) * s + k;
    const int total = raw[0] == 2 ? 0 : std::max(full - o, 0);
    const int adj = o - (full - total);
    pad = {static_cast<uint32_t>(total / 2), static_cast<uint32_t>(total - total / 2)};
    adjustment = static_cast<uint32_t>(adj);
    // An adjustment of a whole stride or more would mean another input position. A negative one
    // has already wrapped in the unsigned result, but the false return keeps callers from using
    // it.
    return adj >= 0 && adj < s;
  };
  Pad py, px;
  uint32_t ay, ax;
  if (!axis(in[1], out[1], filter[1], sh, py, ay) || !axis(in[2], out[2], filter[2], sw, px, ax)) {
    return Fail(error, "transposed convolution padding does not give the output size");
  }
  uint32_t input, weights, bias = XNN_INVALID_VALUE_ID, output;
  if (!Value(op.inputs[0], input) || !Constant(op.inputs[1]) || !Value(op.inputs[1], weights) ||
      (op.inputs.size() > 2 && op.inputs[2] >= 0 && (!Constant(op.inputs[2]) || !Value(op.inputs[2], bias))) ||
      !Value(op.outputs[0], output)) {
    return Fail(error, "transposed convolution needs constant float weights");
  }
  // The stride is passed as the upsampling factor, height first, followed by dilation 1x1 and a
  // single group. This operator carries no fused activation, so the output range is unbounded.
  return xnn_define_deconvolution_2d(graph_, py.before, px.after, py.after, px.before, ay, ax, filter[1], filter[2],
                                     sh, sw, 1, 1, 1, static_cast<size_t>(in[3]), static_cast<size_t>(filter[0]),
                                     -kInf, kInf, input, weights, bias, output, 0) == xnn_status_success ||
         Fail(error, "the runtime refused a transposed convolution");
}

bool GraphBuilder::Add(const TfliteOperator& op, std::string& error) {
  // For element-wise operators with one input: the shapes must be equal, both values are defined,
  // then `define` adds the node. Any failed step gives false, and the shared message at the end of
  // Add reports it.
  const auto unary = [&](auto define) {
    uint32_t in, out;
    return op.inputs.size() == 1 && op.outputs.size() == 1 && Shape(op.inputs[0]) == Shape(op.outputs[0]) &&
           Value(op.inputs[0], in) && Value(op.outputs[0], out) && define(in, out) == xnn_status_success;
  };
  // The two inputs may differ in shape, for example a constant per-channel factor; whether they
  // broadcast is left to the runtime. Either side may be a constant, because Value handles both
  // kinds.
  const auto binary = [&](auto define) {
    float lo, hi;
    uint32_t a, b, out;
    return ActivationRange(op.Option(0, 0), lo, hi) && op.inputs.size() == 2 && op.outputs.size() == 1 &&
           Value(op.inputs[0], a) && Value(op.inputs[1], b) && Value(op.outputs[0], out) &&
           define(lo, hi, a, b, out) == xnn_status_success;
  };
  const std::string name = op.builtin == static_cast<int32_t>(TfliteBuiltin::kCustom)
                               ? "custom operator \"" + op.custom + "\""
                               : "operator " + std::to_string(op.builtin);
  bool ok = false;
  switch (static_cast<TfliteBuiltin>(op.builtin)) {
    case TfliteBuiltin::kDequantize:
      // Only constants are dequantized in float models: fold them into the weights.
      if (op.inputs.size() != 1 || op.outputs.size() != 1 || T(op.inputs[0]).data.empty()) {
        return Fail(error, "DEQUANTIZE of a computed tensor is not supported");
      }
      // Adds no node. It only notes the source, so Constant widens the data when an operator first
      // needs it; a source type that Constant cannot read is therefore refused at that operator,
      // not here.
      dequantized_[op.outputs[0]] = op.inputs[0];
      return true;
    case TfliteBuiltin::kConv2d: return Conv(op, false, error);
    case TfliteBuiltin::kDepthwiseConv2d: return Conv(op, true, error);
    case TfliteBuiltin::kAveragePool2d: return Pool(op, false, error);
    case TfliteBuiltin::kMaxPool2d: return Pool(op, true, error);
    case TfliteBuiltin::kPad: return PadOp(op, error);
    case TfliteBuiltin::kReshape: return Reshape(op, error);
    case TfliteBuiltin::kPrelu: return Prelu(op, error);
    case TfliteBuiltin::kConcatenation: return Concatenation(op, error);
    case TfliteBuiltin::kResizeBilinear: return Resize(op, error);
    case TfliteBuiltin::kAdd:
      ok = binary([&](float lo, float hi, uint32_t a, uint32_t b, uint32_t o) {
        return xnn_define_add2(graph_, lo, hi, a, b, o, 0);
      });
      break;
    case TfliteBuiltin::kMul:
      ok = binary([&](float lo, float hi, uint32_t a, uint32_t b, uint32_t o) {
        return xnn_define_multiply2(graph_, lo, hi, a, b, o, 0);
      });
      break;
    case TfliteBuiltin::kRelu:
      ok = unary([&](uint32_t i, uint32_t o) { return xnn_define_clamp(graph_, 0, kInf, i, o, 0); });
      break;
    case TfliteBuiltin::kRelu6:
      ok = unary([&](uint32_t i, uint32_t o) { return xnn_define_clamp(graph_, 0, 6, i, o, 0); });
      break;
    case TfliteBuiltin::kHardSwish:
      ok = unary([&](uint32_t i, uint32_t o) { return xnn_define_hardswish(graph_, i, o, 0); });
      break;
    case TfliteBuiltin::kLogistic:
      ok = unary([&](uint32_t i, uint32_t o) { return xnn_define_sigmoid(graph_, i, o, 0); });
      break;
    case TfliteBuiltin::kCustom:
      if (op.custom == "Convolution2DTransposeBias") return TransposeConv(op, error);
      return Fail(error, "unsupported " + name);
    default:
      return Fail(error, "unsupported " + name);
  }
  return ok || Fail(error, "the runtime refused " + name);
}

// The CONCATENATION operators that make graph outputs from computed tensors: the tensors
// each joins, along which axis. False with `error` set for one the join cannot do.
bool PlanJoinedOutputs(const TfliteModel& model, std::vector<JoinedOutput>& joined, std::string& error) {
  for (const TfliteOperator& op : model.Operators()) {
    if (op.builtin != static_cast<int32_t>(TfliteBuiltin::kConcatenation) || op.outputs.size() != 1) continue;
    const auto output = std::find(model.Outputs().begin(), model.Outputs().end(), op.outputs[0]);
    if (output == model.Outputs().end()) continue;  // refused when the graph is built
    const std::vector<int>& shape = model.Tensors()[op.outputs[0]].shape;
    const int rank = static_cast<int>(shape.size());
    int axis = op.Option(0, 0);
    // An axis of -1 on a rank 3 output becomes 2.
    if (axis < 0) axis += rank;
    if (axis < 0 || axis >= rank || op.Option(1, 0) != 0 || op.inputs.empty()) {
      error = "CONCATENATION with an axis or activation the join does not do";
      return false;
    }
    // Sorting the parts together with all graph outputs brings duplicates next to each other. A
    // repeated tensor would need two buffers for one external value, and the runtime writes only
    // one.
    std::vector<int> named(op.inputs);
    named.insert(named.end(), model.Outputs().begin(), model.Outputs().end());
    std::sort(named.begin(), named.end());
    if (std::adjacent_find(named.begin(), named.end()) != named.end()) {
      error = "CONCATENATION of a tensor twice or of a graph output";
      return false;
    }
    int along = 0;
    for (int part : op.inputs) {
      // A constant part is refused because the runtime writes nothing for it, so its buffer would
      // never be filled.
      if (part < 0 || !model.Tensors()[part].data.empty() ||
          static_cast<int>(model.Tensors()[part].shape.size()) != rank) {
        error = "CONCATENATION needs computed parts of the output's rank";
        return false;
      }
      const TfliteTensor& t = model.Tensors()[part];
      for (int a = 0; a < rank; ++a) {
        if (a != axis && t.shape[a] != shape[a]) {
          error = "CONCATENATION parts differ off the joined axis";
          return false;
        }
      }
      // The parts' lengths along the axis must add up exactly: [1, 512, 1] and [1, 384, 1] joined
      // on axis 1 need an output of [1, 896, 1]. Join relies on this, as it writes without
      // checking the size of `out`.
      along += t.shape[axis];
    }
    if (along != shape[axis]) {
      error = "CONCATENATION parts do not add up to the output";
      return false;
    }
    joined.push_back({static_cast<size_t>(output - model.Outputs().begin()), axis, op.inputs, {}});
  }
  return true;
}

// Writes the concatenation of `parts` (each of `shapes`) along `axis` into `out`.
void Join(const std::vector<std::vector<float>>& parts, const std::vector<std::vector<int>>& shapes, int axis,
          std::span<float> out) {
  // Axes before the joined one become the loop count, and everything from the axis on is one
  // contiguous run per part. Joining [1, 2, 3] and [1, 2, 1] on axis 2 gives outer = 2 with runs
  // of 3 and 1, so the output is a0 a1 a2 b0 a3 a4 a5 b1.
  size_t outer = 1;
  for (int a = 0; a < axis; ++a) outer *= static_cast<size_t>(shapes[0][a]);
  float* to = out.data();
  for (size_t o = 0; o < outer; ++o) {
    for (size_t p = 0; p < parts.size(); ++p) {
      const size_t inner = parts[p].size() / outer;
      std::copy_n(parts[p].data() + o * inner, inner, to);
      to += inner;
    }
  }
}

}  // namespace

struct TfliteNetwork::Runtime {
  std::vector<std::vector<float>> weights;  // static data must outlive the runtime
  std::vector<JoinedOutput> joined;
  // Indexed like `joined` and its partIds, so parts[j][p] is the buffer for partIds[p]. Run reuses
  // these buffers each time instead of allocating.
  std::vector<std::vector<std::vector<float>>> parts;  // per joined output, each part's values
  std::vector<std::vector<std::vector<int>>> partShapes;
  std::vector<uint32_t> outputIds;  // per output; unused for joined ones
  xnn_runtime_t runtime = nullptr;
  // The body runs before the members are destroyed, so the runtime is deleted while the weights it
  // points to still exist. It stays null when Create gives up early.
  ~Runtime() {
    if (runtime) xnn_delete_runtime(runtime);
  }
};

std::unique_ptr<TfliteNetwork> TfliteNetwork::Create(const TfliteModel& model, std::string& error) {
  if (!XnnReady()) {
    error = "the CPU network runtime cannot start on this processor";
    return nullptr;
  }
  if (model.Inputs().size() != 1 || model.Outputs().empty() || model.Outputs().size() > kMostOutputs) {
    error = "the network must have one input and at least one output";
    return nullptr;
  }
  // Computed float32 tensors of one to four axes, each axis 1 to 4096. This is tighter than the
  // limits in Value, because Create and Run size buffers from these shapes.
  const auto floatShape = [](const TfliteTensor& t) {
    return !t.shape.empty() && t.shape.size() <= 4 && t.data.empty() &&
           std::all_of(t.shape.begin(), t.shape.end(), [](int d) { return d > 0 && d <= 4096; }) &&
           t.type == static_cast<int8_t>(TfliteType::kFloat32);
  };
  const TfliteTensor& in = model.Tensors()[model.Inputs()[0]];
  if (!floatShape(in) || in.shape.size() != 4 || in.shape[0] != 1) {
    error = "the network's input must be a float image [1, H, W, C]";
    return nullptr;
  }
  std::unique_ptr<TfliteNetwork> net(new TfliteNetwork());
  net->runtime_ = std::make_unique<Runtime>();
  net->inputShape_ = in.shape;
  for (int index : model.Outputs()) {
    if (!floatShape(model.Tensors()[index]) || index == model.Inputs()[0]) {
      error = "the network's outputs must be computed float tensors of one to four axes";
      return nullptr;
    }
    net->outputShapes_.push_back(model.Tensors()[index].shape);
  }
  // Each tensor is one external value with one buffer: it cannot be read out twice.
  std::vector<int> read(model.Outputs().begin(), model.Outputs().end());
  std::sort(read.begin(), read.end());
  if (std::adjacent_find(read.begin(), read.end()) != read.end()) {
    error = "the network names one tensor as two outputs";
    return nullptr;
  }
  Runtime& rt = *net->runtime_;
  // Has to come before the ids are numbered: a joined output gets no external id of its own, while
  // its parts need one each.
  if (!PlanJoinedOutputs(model, rt.joined, error)) return nullptr;

  // External ids: the input, then each output the runtime makes, then each joined part.
  std::map<int, uint32_t> external{{model.Inputs()[0], 0}};
  uint32_t next = 1;
  for (size_t k = 0; k < model.Outputs().size(); ++k) {
    const bool isJoined = std::any_of(rt.joined.begin(), rt.joined.end(), [&](const JoinedOutput& j) { return j.output == k; });
    if (!isJoined && !external.contains(model.Outputs()[k])) external[model.Outputs()[k]] = next++;
  }
  for (JoinedOutput& j : rt.joined) {
    rt.parts.emplace_back();
    rt.partShapes.emplace_back();
    for (int part : j.parts) {
      if (!external.contains(part)) external[part] = next++;
      j.partIds.push_back(external[part]);
      rt.parts.back().emplace_back(model.Tensors()[part].ElementCount());
      rt.partShapes.back().push_back(model.Tensors()[part].shape);
    }
  }
  xnn_subgraph_t graph = nullptr;
  if (xnn_create_subgraph(next, 0, &graph) != xnn_status_success) {
    error = "cannot create the network graph";
    return nullptr;
  }
  for (int index : model.Outputs()) rt.outputIds.push_back(external.contains(index) ? external[index] : XNN_INVALID_VALUE_ID);
  GraphBuilder builder(model, graph, rt.weights, external, rt.joined);
  for (size_t i = 0; i < model.Operators().size(); ++i) {
    std::string why;
    if (!builder.Add(model.Operators()[i], why)) {
      // The subgraph is a raw handle with no owner, so it is deleted by hand on this path as well
      // as after the runtime is created.
      xnn_delete_subgraph(graph);
      error = "network operator " + std::to_string(i) + ": " + why;
      return nullptr;
    }
  }
  // The null thread pool makes the network run on the calling thread.
  const xnn_status status = xnn_create_runtime_v2(graph, nullptr, 0, &rt.runtime);
  // The runtime no longer needs the subgraph once creation has returned, whether it succeeded or
  // not, so one delete serves both outcomes.
  xnn_delete_subgraph(graph);
  if (status != xnn_status_success) {
    error = "the network's graph is incomplete or inconsistent";
    return nullptr;
  }
  return net;
}

std::unique_ptr<TfliteNetwork> TfliteNetwork::Load(const std::string& path, const std::string& what,
                                                  std::string& error) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The size is looked up before anything is read, with the error_code overload so that a missing
  // file gives a message and no exception. An empty or oversized file is reported the same way.
  if (ec || size == 0 || size > kMostFileBytes) {
    error = "no " + what + " at " + path + " (scripts/fetch_model.sh fetches it)";
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
  // A file that cannot be opened yields no bytes, and one cut short or changed while being read
  // yields another count; both end here instead of in the parser.
  if (bytes.size() != size) {
    error = "cannot read the " + what + " at " + path;
    return nullptr;
  }
  const std::optional<TfliteModel> model = TfliteModel::Parse(std::move(bytes), error);
  // The model may go away on return, because Create has copied the shapes and weights it needs.
  // Parse and Create both set `error`, and the path is put in front of whichever message came
  // back.
  std::unique_ptr<TfliteNetwork> network = model ? Create(*model, error) : nullptr;
  if (!network) error = path + ": " + error;
  return network;
}

TfliteNetwork::~TfliteNetwork() = default;

// Expects one span per model output, in the model's order, each of exactly that output's size.
// Calls on one network share the runtime and the part buffers, so they must not overlap.
bool TfliteNetwork::Run(std::span<const float> input, std::span<const std::span<float>> outputs, std::string& error) {
  if (input.size() != ElementCount(inputShape_) || outputs.size() != outputShapes_.size()) {
    error = "network input or output of the wrong size";
    return false;
  }
  Runtime& rt = *runtime_;
  // The runtime's interface takes a mutable pointer for every external value, but the input is
  // only read. Id 0 is the one Create gave to the input.
  std::vector<xnn_external_value> values{{0, const_cast<float*>(input.data())}};
  for (size_t k = 0; k < outputs.size(); ++k) {
    if (outputs[k].size() != ElementCount(outputShapes_[k])) {
      error = "network input or output of the wrong size";
      return false;
    }
    const bool isJoined = std::any_of(rt.joined.begin(), rt.joined.end(), [&](const JoinedOutput& j) { return j.output == k; });
    if (!isJoined) values.push_back({rt.outputIds[k], outputs[k].data()});
  }
  for (size_t j = 0; j < rt.joined.size(); ++j) {
    for (size_t p = 0; p < rt.joined[j].partIds.size(); ++p) values.push_back({rt.joined[j].partIds[p], rt.parts[j][p].data()});
  }
  // Setup is repeated on every run because the caller's buffers may have moved. Its list must name
  // every external value, which is why the part buffers were added above.
  if (xnn_setup_runtime(rt.runtime, values.size(), values.data()) != xnn_status_success ||
      xnn_invoke_runtime(rt.runtime) != xnn_status_success) {
    error = "the network failed to run";
    return false;
  }
  // Only after a successful invoke do the part buffers hold this run's values. When the run fails,
  // joined outputs are left as the caller passed them.
  for (size_t j = 0; j < rt.joined.size(); ++j) {
    Join(rt.parts[j], rt.partShapes[j], rt.joined[j].axis, outputs[rt.joined[j].output]);
  }
  return true;
}

// A shortcut for networks with a single output. The check comes first so that a network with more
// outputs gets a message that says so, not one about sizes.
bool TfliteNetwork::Run(std::span<const float> input, std::span<float> output, std::string& error) {
  if (outputShapes_.size() != 1) {
    error = "the network has more than one output";
    return false;
  }
  const std::span<float> outputs[] = {output};
  return Run(input, outputs, error);
}

}  // namespace vesk::host::vision
