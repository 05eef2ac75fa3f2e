#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vesk::host::vision {

// A TensorFlow Lite flat buffer read with flatbuffers' generic table access: only the
// parts a small float network needs (one subgraph, its tensors, constant buffers and
// operators with their scalar options). Every table, vector and string is checked by the
// flatbuffers verifier before it is read, so a truncated or hostile file is refused
// instead of read out of bounds.

// Element types of the schema's TensorType enum that this reader names.
enum class TfliteType : int8_t { kFloat32 = 0, kFloat16 = 1, kInt32 = 2 };

// Operator codes of the schema's BuiltinOperator enum that this reader names.
enum class TfliteBuiltin : int32_t {
  kAdd = 0,
  kAveragePool2d = 1,
  kConcatenation = 2,
  kConv2d = 3,
  kDepthwiseConv2d = 4,
  kDequantize = 6,
  kLogistic = 14,
  kMaxPool2d = 17,
  kMul = 18,
  kRelu = 19,
  kRelu6 = 21,
  kReshape = 22,
  kResizeBilinear = 23,
  kCustom = 32,
  kPad = 34,
  kPrelu = 54,
  kHardSwish = 117,
};

struct TfliteTensor {
  std::string name;
  std::vector<int> shape;
  int8_t type = 0;                  // a TfliteType value, or another code of the schema
  std::span<const uint8_t> data;    // constant contents; empty for computed tensors
  size_t ElementCount() const;
};

struct TfliteOperator {
  int32_t builtin = 0;         // a TfliteBuiltin value, or another code of the schema
  std::string custom;          // the custom operator's name when builtin is kCustom
  std::vector<int> inputs;     // tensor indices; -1 marks an optional input left out
  std::vector<int> outputs;
  std::span<const uint8_t> customOptions;
  // The builtin options table's scalar fields by field number, as written in the file;
  // std::nullopt where the file left the schema's default.
  std::vector<std::optional<int32_t>> options;

  int32_t Option(size_t field, int32_t fallback) const {
    return field < options.size() && options[field] ? *options[field] : fallback;
  }
};

class TfliteModel {
 public:
  // Reads and verifies `bytes`. std::nullopt with `error` set when they are not a valid
  // model with exactly one subgraph.
  static std::optional<TfliteModel> Parse(std::vector<uint8_t> bytes, std::string& error);

  const std::vector<TfliteTensor>& Tensors() const { return tensors_; }
  const std::vector<TfliteOperator>& Operators() const { return operators_; }
  const std::vector<int>& Inputs() const { return inputs_; }
  const std::vector<int>& Outputs() const { return outputs_; }

  TfliteModel(TfliteModel&&) = default;
  TfliteModel& operator=(TfliteModel&&) = default;

 private:
  TfliteModel() = default;

  // Tensors and operators point into these bytes; a moved vector keeps its buffer.
  std::vector<uint8_t> bytes_;
  std::vector<TfliteTensor> tensors_;
  std::vector<TfliteOperator> operators_;
  std::vector<int> inputs_;
  std::vector<int> outputs_;
};

}  // namespace vesk::host::vision
