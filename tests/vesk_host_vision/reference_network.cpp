/*
 * Evaluates a parsed model by walking its operators in stored order and computing each result with
 * direct loops over indices. A map keyed by tensor index holds the values: the input is stored
 * first, each operator adds its output, and constants are decoded from the model when an operator
 * first asks for them. The order of the operators therefore matters, since a tensor read before it
 * is produced would be taken for a constant. Output shapes come from the model and are not
 * inferred, and each kernel derives its padding from them. An unknown operator ends the run with
 * an error and no outputs.
 */
#include "reference_network.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace vesk::host::vision::test {
namespace {

// Values are dense with the last axis fastest: element (n, y, x, c) of an image sits at ((n * H +
// y) * W + x) * C + c, the formula the kernels below write out by hand.
struct Tensor {
  std::vector<int> shape;  // NHWC for images
  std::vector<float> data;
  int Dim(size_t i) const { return shape[i]; }
};

// Widens an IEEE half: 1 sign bit, 5 exponent bits, 10 mantissa bits. Each finite half fits a
// float exactly, so this step adds no rounding error.
float HalfToFloat(uint16_t h) {
  const int sign = h >> 15, exponent = (h >> 10) & 0x1f, mantissa = h & 0x3ff;
  float v;
  if (exponent == 0) {
    // Subnormals have no implied leading bit: 0x0200 is 512 * 2^-24 = 2^-15. Zero takes this path
    // too.
    v = std::ldexp(static_cast<float>(mantissa), -24);
  } else if (exponent == 31) {
    v = mantissa ? NAN : INFINITY;
  } else {
    // The implied bit makes the mantissa an integer from 1024 to 2047, hence 25 and not the bias
    // 15: 0x3E00 has exponent 15 and mantissa 512, so 1536 * 2^-10 = 1.5.
    v = std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  }
  return sign ? -v : v;
}

// Applies the activation fused into an operator, by its schema code; a code not listed leaves the
// value as it is.
float Activate(float v, int32_t code) {
  switch (code) {
    case 1: return std::max(v, 0.0f);
    case 2: return std::clamp(v, -1.0f, 1.0f);
    case 3: return std::clamp(v, 0.0f, 6.0f);
    default: return v;
  }
}

// The schema's SAME (0) and VALID (1) padding: the zeros before the first input element.
int PadBefore(int32_t padding, int in, int out, int kernel, int stride, int dilation) {
  if (padding != 0) return 0;
  const int effective = (kernel - 1) * dilation + 1;
  // An odd total puts the extra zero after the input: 256 to 128 with kernel 3 and stride 2 needs
  // 127 * 2 + 3 - 256 = 1 zero, so 0 go before. The clamp covers kernels smaller than the stride,
  // where the total would be negative.
  return std::max((out - 1) * stride + effective - in, 0) / 2;
}

// Serves one run of one model, which it only refers to, so the model must outlive it.
class Interpreter {
 public:
  explicit Interpreter(const TfliteModel& m) : m_(m) {}

  bool Run(const std::vector<float>& input, std::vector<std::vector<float>>& outputs, std::string& error) {
    // The shape is the model's, not the caller's: the input must hold as many floats as that shape
    // has elements, as the kernels index by it.
    values_[m_.Inputs()[0]] = {m_.Tensors()[m_.Inputs()[0]].shape, input};
    for (const TfliteOperator& op : m_.Operators()) {
      // Kernels get their output already sized and zeroed. Only an operator's first output is
      // computed.
      Tensor out{m_.Tensors()[op.outputs[0]].shape, {}};
      out.data.assign(m_.Tensors()[op.outputs[0]].ElementCount(), 0.0f);
      if (!Apply(op, out)) {
        error = "reference: unknown operator " + std::to_string(op.builtin) + " " + op.custom;
        return false;
      }
      values_[op.outputs[0]] = std::move(out);
    }
    for (int index : m_.Outputs()) outputs.push_back(values_[index].data);
    return true;
  }

 private:
  // Gives a tensor's value, decoding a constant on first use. The reference stays valid while
  // later calls add entries, because std::map does not move its nodes; kernels rely on this when
  // they hold several inputs at once.
  const Tensor& In(int index) {
    if (!values_.contains(index)) {
      const TfliteTensor& t = m_.Tensors()[index];
      Tensor c{t.shape, std::vector<float>(t.ElementCount())};
      if (t.type == static_cast<int8_t>(TfliteType::kFloat16)) {
        for (size_t i = 0; i < c.data.size(); ++i) {
          uint16_t h;
          // Copied through memcpy because the byte buffer promises no alignment for a uint16_t.
          std::memcpy(&h, t.data.data() + 2 * i, 2);
          c.data[i] = HalfToFloat(h);
        }
      } else {
        // The bits are taken over as they are, which is meaningful for float32 only. Pad needs
        // integers and so reads its counts from the model directly.
        std::memcpy(c.data.data(), t.data.data(), 4 * c.data.size());
      }
      values_[index] = std::move(c);
    }
    return values_[index];
  }

  // Returns false only for an operator with no kernel here. Option(n, d) calls in the kernels name
  // field n of the operator's options and the value d to use by default.
  bool Apply(const TfliteOperator& op, Tensor& out) {
    switch (static_cast<TfliteBuiltin>(op.builtin)) {
      // A copy is enough, as In has already widened half-precision constants.
      case TfliteBuiltin::kDequantize: out.data = In(op.inputs[0]).data; return true;
      case TfliteBuiltin::kConv2d: Conv(op, out, false); return true;
      case TfliteBuiltin::kDepthwiseConv2d: Conv(op, out, true); return true;
      case TfliteBuiltin::kAdd: Broadcast(op, out, [](float a, float b) { return a + b; }); return true;
      case TfliteBuiltin::kMul: Broadcast(op, out, [](float a, float b) { return a * b; }); return true;
      case TfliteBuiltin::kRelu: Map(op, out, [](float v) { return std::max(v, 0.0f); }); return true;
      case TfliteBuiltin::kRelu6: Map(op, out, [](float v) { return std::clamp(v, 0.0f, 6.0f); }); return true;
      case TfliteBuiltin::kHardSwish:
        Map(op, out, [](float v) { return v * std::clamp(v + 3.0f, 0.0f, 6.0f) / 6.0f; });
        return true;
      case TfliteBuiltin::kLogistic: Map(op, out, [](float v) { return 1.0f / (1.0f + std::exp(-v)); }); return true;
      case TfliteBuiltin::kAveragePool2d: Pool(op, out, false); return true;
      case TfliteBuiltin::kMaxPool2d: Pool(op, out, true); return true;
      case TfliteBuiltin::kPad: Pad(op, out); return true;
      // Reshaping keeps the order of the elements, and the new shape is already in `out`, so the
      // shape operand is not read.
      case TfliteBuiltin::kReshape: out.data = In(op.inputs[0]).data; return true;
      case TfliteBuiltin::kPrelu: Prelu(op, out); return true;
      case TfliteBuiltin::kConcatenation: Concatenate(op, out); return true;
      case TfliteBuiltin::kResizeBilinear: Resize(op, out); return true;
      case TfliteBuiltin::kCustom:
        if (op.custom != "Convolution2DTransposeBias") return false;
        TransposeConv(op, out);
        return true;
      default: return false;
    }
  }

  template <typename F>
  void Map(const TfliteOperator& op, Tensor& out, F f) {
    const Tensor& a = In(op.inputs[0]);
    for (size_t i = 0; i < out.data.size(); ++i) out.data[i] = f(a.data[i]);
  }

  // Both operands and the output must have four axes. An operand's axis of length 1 is repeated
  // along the output.
  template <typename F>
  void Broadcast(const TfliteOperator& op, Tensor& out, F f) {
    const Tensor& a = In(op.inputs[0]);
    const Tensor& b = In(op.inputs[1]);
    const int n = out.Dim(0), h = out.Dim(1), w = out.Dim(2), c = out.Dim(3);
    const auto at = [](const Tensor& t, int i0, int i1, int i2, int i3) {
      // Pins the index of a length-1 axis to 0: with b of shape [1, 1, 1, 16], every pixel reads
      // b's element k.
      const auto d = [&](size_t k, int i) { return t.Dim(k) == 1 ? 0 : i; };
      return t.data[((d(0, i0) * t.Dim(1) + d(1, i1)) * t.Dim(2) + d(2, i2)) * t.Dim(3) + d(3, i3)];
    };
    for (int i0 = 0; i0 < n; ++i0)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < c; ++k) {
            out.data[((i0 * h + y) * w + x) * c + k] = Activate(f(at(a, i0, y, x, k), at(b, i0, y, x, k)), op.Option(0, 0));
          }
  }

  // Computes both convolutions, which differ in filter layout and in which input channels feed an
  // output channel. There is no batch loop, so the batch size must be 1.
  void Conv(const TfliteOperator& op, Tensor& out, bool depthwise) {
    const Tensor& in = In(op.inputs[0]);
    const Tensor& filter = In(op.inputs[1]);
    // The bias may be left out, either by a shorter input list or by a negative index.
    const Tensor* bias = op.inputs.size() > 2 && op.inputs[2] >= 0 ? &In(op.inputs[2]) : nullptr;
    const size_t a = depthwise ? 4 : 3;  // the activation's field
    // Depthwise options hold the channel multiplier in field 3, which moves the activation and the
    // two dilations one field further.
    const int sw = op.Option(1, 1), sh = op.Option(2, 1), dw = op.Option(a + 1, 1), dh = op.Option(a + 2, 1);
    const int ih = in.Dim(1), iw = in.Dim(2), ic = in.Dim(3);
    const int oh = out.Dim(1), ow = out.Dim(2), oc = out.Dim(3);
    const int kh = filter.Dim(1), kw = filter.Dim(2);
    const int multiplier = depthwise ? op.Option(3, 1) : 1;
    const int top = PadBefore(op.Option(0, 0), ih, oh, kh, sh, dh);
    const int left = PadBefore(op.Option(0, 0), iw, ow, kw, sw, dw);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        for (int o = 0; o < oc; ++o) {
          double sum = bias ? bias->data[o] : 0.0;
          for (int ky = 0; ky < kh; ++ky)
            for (int kx = 0; kx < kw; ++kx) {
              const int sy = y * sh - top + ky * dh, sx = x * sw - left + kx * dw;
              // Positions outside the input are padding zeros and would add nothing to the sum.
              if (sy < 0 || sy >= ih || sx < 0 || sx >= iw) continue;
              const float* pixel = &in.data[(sy * iw + sx) * ic];
              if (depthwise) {
                // Each input channel feeds `multiplier` consecutive outputs: with 2, outputs 0 and
                // 1 read channel 0, outputs 2 and 3 read channel 1.
                sum += pixel[o / multiplier] * filter.data[(ky * kw + kx) * oc + o];  // [1, KH, KW, C * M]
              } else {
                for (int i = 0; i < ic; ++i) sum += pixel[i] * filter.data[((o * kh + ky) * kw + kx) * ic + i];  // OHWI
              }
            }
          out.data[(y * ow + x) * oc + o] = Activate(static_cast<float>(sum), op.Option(a, 0));
        }
  }

  // Zeros around the tensor: the output element at i reads the input at i - before.
  void Pad(const TfliteOperator& op, Tensor& out) {
    const Tensor& in = In(op.inputs[0]);
    const TfliteTensor& counts = m_.Tensors()[op.inputs[1]];
    const size_t rank = in.shape.size();
    std::vector<int32_t> before(rank);
    // The counts are int32 pairs (before, after), 8 bytes per axis. The second of each pair is not
    // needed, since the output's shape already includes it.
    for (size_t a = 0; a < rank; ++a) std::memcpy(&before[a], counts.data.data() + 8 * a, 4);
    for (size_t i = 0; i < out.data.size(); ++i) {
      size_t rest = i, source = 0, stride = 1;
      bool inside = true;
      // Splits the flat index into coordinates from the last axis, building the source index
      // alongside. With input [1, 2, 2, 1] padded by one row and column on each side, output 6 is
      // row 1, column 2, which reads row 0, column 1, input element 1.
      for (size_t a = rank; a-- > 0;) {
        const int at = static_cast<int>(rest % out.shape[a]) - before[a];
        rest /= out.shape[a];
        inside = inside && at >= 0 && at < in.shape[a];
        // The clamp keeps a negative coordinate out of the unsigned sum; `inside` is already false
        // then, so the resulting index is not used.
        source += static_cast<size_t>(std::max(at, 0)) * stride;
        stride *= in.shape[a];
      }
      out.data[i] = inside ? in.data[source] : 0.0f;
    }
  }

  // Slopes broadcast over the input from its last axes, numpy style.
  void Prelu(const TfliteOperator& op, Tensor& out) {
    const Tensor& in = In(op.inputs[0]);
    const Tensor& slope = In(op.inputs[1]);
    const size_t n = slope.data.size();
    for (size_t i = 0; i < out.data.size(); ++i) {
      const float v = in.data[i];
      // The remainder equals the broadcast as long as the slopes vary along the last axes only:
      // with 16 slopes, one per channel, element 35 is channel 3 and takes slope 3.
      out.data[i] = v >= 0 ? v : v * slope.data[i % n];
    }
  }

  void Concatenate(const TfliteOperator& op, Tensor& out) {
    int axis = op.Option(0, 0);
    // A negative axis counts from the end: -1 of four axes is 3.
    if (axis < 0) axis += static_cast<int>(out.shape.size());
    size_t outer = 1;
    for (int a = 0; a < axis; ++a) outer *= out.shape[a];
    size_t at = 0;
    // Takes one block from every input in turn for each position ahead of the axis. Joining [1, 2,
    // 2, 8] and [1, 2, 2, 4] on axis 3 gives outer = 4, so each pixel gets 8 values, then 4.
    for (size_t o = 0; o < outer; ++o) {
      for (int index : op.inputs) {
        const Tensor& part = In(index);
        const size_t inner = part.data.size() / outer;
        for (size_t k = 0; k < inner; ++k) out.data[at++] = part.data[o * inner + k];
      }
    }
  }

  void Pool(const TfliteOperator& op, Tensor& out, bool max) {
    const Tensor& in = In(op.inputs[0]);
    const int sw = op.Option(1, 1), sh = op.Option(2, 1), fw = op.Option(3, 1), fh = op.Option(4, 1);
    const int ih = in.Dim(1), iw = in.Dim(2), c = in.Dim(3), oh = out.Dim(1), ow = out.Dim(2);
    const int top = PadBefore(op.Option(0, 0), ih, oh, fh, sh, 1), left = PadBefore(op.Option(0, 0), iw, ow, fw, sw, 1);
    for (int y = 0; y < oh; ++y)
      for (int x = 0; x < ow; ++x)
        for (int k = 0; k < c; ++k) {
          // Starting at -INFINITY rather than 0 lets a window of negative values keep its true
          // maximum.
          double sum = 0, largest = -INFINITY;
          int count = 0;  // the padding is not averaged in, nor can it be the largest
          for (int ky = 0; ky < fh; ++ky)
            for (int kx = 0; kx < fw; ++kx) {
              const int sy = y * sh - top + ky, sx = x * sw - left + kx;
              if (sy < 0 || sy >= ih || sx < 0 || sx >= iw) continue;
              sum += in.data[(sy * iw + sx) * c + k];
              largest = std::max(largest, static_cast<double>(in.data[(sy * iw + sx) * c + k]));
              ++count;
            }
          const double v = max ? largest : sum / std::max(count, 1);
          out.data[(y * ow + x) * c + k] = Activate(static_cast<float>(v), op.Option(5, 0));
        }
  }

  void Resize(const TfliteOperator& op, Tensor& out) {
    const Tensor& in = In(op.inputs[0]);
    const bool alignCorners = op.Option(2, 0) != 0, halfPixel = op.Option(3, 0) != 0;
    const int ih = in.Dim(1), iw = in.Dim(2), c = in.Dim(3), oh = out.Dim(1), ow = out.Dim(2);
    // Finds the two input positions around output position `o` and the weight t of the second.
    // Doubling 2 pixels with half-pixel centres puts o = 1 at 1.5 * 0.5 - 0.5 = 0.25, between
    // pixels 0 and 1 with t = 0.25.
    const auto source = [&](int o, int inSize, int outSize, int& lo, int& hi, float& t) {
      // Aligned corners map the last output onto the last input, hence the sizes less one; a
      // single output would divide by zero and takes the plain ratio.
      const float scale = alignCorners && outSize > 1 ? static_cast<float>(inSize - 1) / (outSize - 1)
                                                      : static_cast<float>(inSize) / outSize;
      const float s = halfPixel ? (o + 0.5f) * scale - 0.5f : o * scale;
      lo = std::max(static_cast<int>(std::floor(s)), 0);
      hi = std::min(static_cast<int>(std::ceil(s)), inSize - 1);
      // At the borders t may be negative, but lo and hi are then the same pixel: s = -0.25 gives
      // lo = hi = 0 and weights 1.25 and -0.25, which still sum to 1.
      t = s - lo;
    };
    for (int y = 0; y < oh; ++y) {
      int y0, y1;
      float ty;
      source(y, ih, oh, y0, y1, ty);
      for (int x = 0; x < ow; ++x) {
        int x0, x1;
        float tx;
        source(x, iw, ow, x0, x1, tx);
        for (int k = 0; k < c; ++k) {
          const auto v = [&](int yy, int xx) { return in.data[(yy * iw + xx) * c + k]; };
          out.data[(y * ow + x) * c + k] = v(y0, x0) * (1 - ty) * (1 - tx) + v(y1, x0) * ty * (1 - tx) +
                                           v(y0, x1) * (1 - ty) * tx + v(y1, x1) * ty * tx;
        }
      }
    }
  }

  // Every input pixel scatters its filter, scaled, into the output; then the bias.
  void TransposeConv(const TfliteOperator& op, Tensor& out) {
    int32_t raw[3];
    // The options are read as three int32 values, padding mode, stride across and stride down, so
    // at least 12 bytes must be present.
    std::memcpy(raw, op.customOptions.data(), sizeof(raw));
    const int sw = raw[1], sh = raw[2];
    const Tensor& in = In(op.inputs[0]);
    const Tensor& filter = In(op.inputs[1]);  // OHWI
    const Tensor& bias = In(op.inputs[2]);
    const int ih = in.Dim(1), iw = in.Dim(2), ic = in.Dim(3), oh = out.Dim(1), ow = out.Dim(2), oc = out.Dim(3);
    const int kh = filter.Dim(1), kw = filter.Dim(2);
    // Crops what the scattered filters cover beyond the output, half of it at the start: 16 rows
    // with stride 2 and kernel 4 cover 34, so an output of 32 loses 1 row at the top.
    const int top = raw[0] == 2 ? 0 : std::max((ih - 1) * sh + kh - oh, 0) / 2;
    const int left = raw[0] == 2 ? 0 : std::max((iw - 1) * sw + kw - ow, 0) / 2;
    // Neighbouring filters overlap, so an output element is complete only after all input pixels
    // are done; the float64 sums collect here until then.
    std::vector<double> sum(out.data.size(), 0.0);
    for (int y = 0; y < ih; ++y)
      for (int x = 0; x < iw; ++x)
        for (int ky = 0; ky < kh; ++ky)
          for (int kx = 0; kx < kw; ++kx) {
            const int ty = y * sh - top + ky, tx = x * sw - left + kx;
            if (ty < 0 || ty >= oh || tx < 0 || tx >= ow) continue;
            for (int o = 0; o < oc; ++o)
              for (int i = 0; i < ic; ++i) {
                sum[(ty * ow + tx) * oc + o] +=
                    in.data[(y * iw + x) * ic + i] * filter.data[((o * kh + ky) * kw + kx) * ic + i];
              }
          }
    for (size_t i = 0; i < sum.size(); ++i) out.data[i] = static_cast<float>(sum[i] + bias.data[i % oc]);
  }

  const TfliteModel& m_;
  // By tensor index: the input, computed results and decoded constants. Nothing is dropped during
  // a run, so the outputs can be collected at the end.
  std::map<int, Tensor> values_;
};

}  // namespace

// A fresh interpreter per call keeps values of one input from reaching the next. An empty result
// means failure; `error` is left alone on success.
std::vector<std::vector<float>> RunReferenceNetworkOutputs(const TfliteModel& model, const std::vector<float>& input,
                                                           std::string& error) {
  std::vector<std::vector<float>> outputs;
  Interpreter interpreter(model);
  if (!interpreter.Run(input, outputs, error)) outputs.clear();
  return outputs;
}

std::vector<float> RunReferenceNetwork(const TfliteModel& model, const std::vector<float>& input, std::string& error) {
  std::vector<std::vector<float>> outputs = RunReferenceNetworkOutputs(model, input, error);
  // Further outputs are dropped here; a model with several needs RunReferenceNetworkOutputs.
  return outputs.empty() ? std::vector<float>() : std::move(outputs[0]);
}

}  // namespace vesk::host::vision::test
