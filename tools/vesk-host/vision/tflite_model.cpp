/*
 * Turns the bytes of a TFLite flatbuffer into plain lists of tensors and operators, checking each
 * table and field against the buffer bounds as it goes instead of using generated schema code.
 * Parse owns the order: operator codes and buffers come first because operators and tensors refer
 * to them by index, then tensors, then the operators that name tensors. All reads go through one
 * Reader over one Verifier, whose depth count is shared state, so each table opened with Start is
 * closed with End on success. Weights and custom options are not copied: they are spans into the
 * model's own bytes.
 */
#include "vision/tflite_model.h"

#include <array>
#include <map>

#include <flatbuffers/flatbuffers.h>

namespace vesk::host::vision {
namespace {

using flatbuffers::Offset;
using flatbuffers::String;
using flatbuffers::Table;
using flatbuffers::Vector;
using flatbuffers::Verifier;

// A table field's slot in its vtable.
constexpr flatbuffers::voffset_t Slot(int field) { return static_cast<flatbuffers::voffset_t>(4 + 2 * field); }

// Field numbers of the schema's tables, in declaration order.
namespace model { enum : int { kVersion, kOperatorCodes, kSubgraphs, kDescription, kBuffers }; }
namespace code { enum : int { kDeprecatedBuiltin, kCustom, kVersion, kBuiltin }; }
namespace graph { enum : int { kTensors, kInputs, kOutputs, kOperators, kName }; }
namespace tensor { enum : int { kShape, kType, kBuffer, kName }; }
namespace op { enum : int { kOpcode, kInputs, kOutputs, kOptionsType, kOptions, kCustomOptions }; }
namespace buffer { enum : int { kData }; }

// Byte widths of the scalar fields of the builtin options this reader understands.
const std::map<int32_t, std::vector<size_t>>& OptionLayouts() {
  // An entry's position is its field number in the options table, so widths may not be reordered
  // or skipped. Width 1 is read as int8 and any other width as int32. A builtin without an entry
  // gets an empty options list, not an error.
  static const std::map<int32_t, std::vector<size_t>> layouts = {
      // padding, stride w, stride h, activation, dilation w, dilation h
      {static_cast<int32_t>(TfliteBuiltin::kConv2d), {1, 4, 4, 1, 4, 4}},
      // padding, stride w, stride h, depth multiplier, activation, dilation w, dilation h
      {static_cast<int32_t>(TfliteBuiltin::kDepthwiseConv2d), {1, 4, 4, 4, 1, 4, 4}},
      // padding, stride w, stride h, filter w, filter h, activation
      {static_cast<int32_t>(TfliteBuiltin::kAveragePool2d), {1, 4, 4, 4, 4, 1}},
      {static_cast<int32_t>(TfliteBuiltin::kMaxPool2d), {1, 4, 4, 4, 4, 1}},
      // axis, activation
      {static_cast<int32_t>(TfliteBuiltin::kConcatenation), {4, 1}},
      // activation, power-of-two int16 scale
      {static_cast<int32_t>(TfliteBuiltin::kAdd), {1, 1}},
      // activation
      {static_cast<int32_t>(TfliteBuiltin::kMul), {1}},
      // new height, new width (both unused), align corners, half-pixel centres
      {static_cast<int32_t>(TfliteBuiltin::kResizeBilinear), {4, 4, 1, 1}},
  };
  return layouts;
}

// Reading helpers that verify before they touch anything.
class Reader {
 public:
  explicit Reader(Verifier& verifier) : v_(verifier) {}

  // Must succeed before any field of the table is read, since field lookups go through the vtable
  // it checks. It also raises the verifier's nesting depth.
  bool Start(const Table* t) { return t && t->VerifyTableStart(v_); }
  // Lowers the depth again. Without it, sibling tables would count as nested, and a long tensor
  // list would run into the verifier's depth limit (64 by default). Failing paths skip it because
  // the whole parse is then abandoned.
  bool End() { return v_.EndTable(); }

  // An absent field passes and yields `fallback`; false means the field is present but does not
  // fit the buffer.
  template <typename T>
  bool Scalar(const Table* t, int field, T fallback, T& out) {
    if (!t->VerifyField<T>(v_, Slot(field), sizeof(T))) return false;
    out = t->GetField<T>(Slot(field), fallback);
    return true;
  }

  // True with `out` null means the field is absent, which is allowed; callers must test for null
  // before using it.
  template <typename T>
  bool Vec(const Table* t, int field, const Vector<T>*& out) {
    if (!t->VerifyOffset(v_, Slot(field))) return false;
    out = t->GetPointer<const Vector<T>*>(Slot(field));
    return !out || v_.VerifyVector(out);
  }

  // An absent string reads as empty. The text is copied, so it does not depend on the file's bytes
  // afterwards.
  bool Str(const Table* t, int field, std::string& out) {
    if (!t->VerifyOffset(v_, Slot(field))) return false;
    const auto* s = t->GetPointer<const String*>(Slot(field));
    if (s && !v_.VerifyString(s)) return false;
    out = s ? s->str() : std::string();
    return true;
  }

  // Checks only the extent of the offset list, not the tables it points to; each element still has
  // to pass Start.
  bool Tables(const Table* t, int field, const Vector<Offset<Table>>*& out) {
    if (!t->VerifyOffset(v_, Slot(field))) return false;
    out = t->GetPointer<const Vector<Offset<Table>>*>(Slot(field));
    return !out || v_.VerifyVector(out);
  }

  // Only the offset is checked here. The caller must run Start on the result, as ReadOptions does,
  // and it is null when the field is absent.
  bool SubTable(const Table* t, int field, const Table*& out) {
    if (!t->VerifyOffset(v_, Slot(field))) return false;
    out = t->GetPointer<const Table*>(Slot(field));
    return true;
  }

 private:
  Verifier& v_;
};

std::vector<int> Ints(const Vector<int32_t>* v) { return v ? std::vector<int>(v->begin(), v->end()) : std::vector<int>(); }

struct OperatorCode {
  int32_t builtin = 0;
  std::string custom;
};

// Pushes one entry per table in file order, because an operator's opcode is an index into this
// list. A file with only the old byte, say 3, ends up with builtin 3; a non-zero 32-bit code wins
// over the byte.
bool ReadOperatorCodes(Reader& r, const Table* root, std::vector<OperatorCode>& codes) {
  const Vector<Offset<Table>>* list = nullptr;
  if (!r.Tables(root, model::kOperatorCodes, list)) return false;
  for (flatbuffers::uoffset_t i = 0; list && i < list->size(); ++i) {
    const Table* t = list->Get(i);
    OperatorCode c;
    int8_t deprecated = 0;
    if (!r.Start(t) || !r.Scalar<int8_t>(t, code::kDeprecatedBuiltin, 0, deprecated) ||
        !r.Str(t, code::kCustom, c.custom) || !r.Scalar<int32_t>(t, code::kBuiltin, 0, c.builtin) || !r.End()) {
      return false;
    }
    // Files from before the 32-bit code field keep the code in the old byte only.
    if (c.builtin == 0) c.builtin = deprecated;
    codes.push_back(std::move(c));
  }
  return true;
}

// A buffer without data still pushes an empty span; skipping it would shift the later ones and
// give tensors the wrong weights.
bool ReadBuffers(Reader& r, const Table* root, std::vector<std::span<const uint8_t>>& buffers) {
  const Vector<Offset<Table>>* list = nullptr;
  if (!r.Tables(root, model::kBuffers, list)) return false;
  for (flatbuffers::uoffset_t i = 0; list && i < list->size(); ++i) {
    const Table* t = list->Get(i);
    const Vector<uint8_t>* data = nullptr;
    if (!r.Start(t) || !r.Vec(t, buffer::kData, data) || !r.End()) return false;
    buffers.push_back(data ? std::span<const uint8_t>(data->data(), data->size()) : std::span<const uint8_t>());
  }
  return true;
}

// Fills `options` with one entry per layout field, so positions are fixed. A convolution that
// stores only strides 2 and 2 gives none, 2, 2, none, none, none. A missing table or a builtin
// without a layout succeeds and leaves the list empty.
bool ReadOptions(Reader& r, const Table* t, int32_t builtin, std::vector<std::optional<int32_t>>& options) {
  const auto layout = OptionLayouts().find(builtin);
  if (!t || layout == OptionLayouts().end()) return true;
  if (!r.Start(t)) return false;
  for (size_t f = 0; f < layout->second.size(); ++f) {
    const int field = static_cast<int>(f);
    // FlatBuffers writers normally leave out a field equal to its default, which need not be 0, so
    // absence is passed on as nullopt instead of a zero.
    const bool present = t->GetOptionalFieldOffset(Slot(field)) != 0;
    int32_t value = 0;
    if (layout->second[f] == 1) {
      int8_t b = 0;
      if (!r.Scalar<int8_t>(t, field, 0, b)) return false;
      value = b;
    } else if (!r.Scalar<int32_t>(t, field, 0, value)) {
      return false;
    }
    options.push_back(present ? std::optional<int32_t>(value) : std::nullopt);
  }
  return r.End();
}

}  // namespace

// An empty shape is a scalar and counts 1; a zero or negative dimension makes the count 0. For
// example, 1 x 256 x 256 x 3 gives 196608.
size_t TfliteTensor::ElementCount() const {
  size_t n = 1;
  for (int d : shape) n *= d > 0 ? static_cast<size_t>(d) : 0;
  return n;
}

std::optional<TfliteModel> TfliteModel::Parse(std::vector<uint8_t> bytes, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = "not a usable network file: " + why;
    return std::nullopt;
  };
  // Eight bytes hold the root offset and the four-character identifier after it, so this test must
  // come before the identifier is read.
  if (bytes.size() < 8 || bytes.size() >= FLATBUFFERS_MAX_BUFFER_SIZE) return fail("wrong size");
  if (!flatbuffers::BufferHasIdentifier(bytes.data(), "TFL3")) return fail("no TFL3 identifier");

  TfliteModel m;
  // Moved in before anything is parsed, because the verifier, the table pointers and the spans all
  // point into bytes_; changing it later would leave them dangling.
  m.bytes_ = std::move(bytes);
  Verifier verifier(m.bytes_.data(), m.bytes_.size());
  Reader r(verifier);
  if (!verifier.VerifyOffset(0)) return fail("bad root offset");
  const Table* root = flatbuffers::GetRoot<Table>(m.bytes_.data());
  if (!r.Start(root)) return fail("bad model table");

  std::vector<OperatorCode> codes;
  std::vector<std::span<const uint8_t>> buffers;
  const Vector<Offset<Table>>* subgraphs = nullptr;
  if (!ReadOperatorCodes(r, root, codes)) return fail("bad operator codes");
  if (!ReadBuffers(r, root, buffers)) return fail("bad buffers");
  if (!r.Tables(root, model::kSubgraphs, subgraphs)) return fail("bad subgraph list");
  if (!subgraphs || subgraphs->size() != 1) return fail("expected exactly one subgraph");

  // The subgraph stays open while its tensors and operators are read, and so does the root around
  // it; both are closed after the loops.
  const Table* g = subgraphs->Get(0);
  const Vector<Offset<Table>>* tensors = nullptr;
  const Vector<Offset<Table>>* operators = nullptr;
  const Vector<int32_t>* inputs = nullptr;
  const Vector<int32_t>* outputs = nullptr;
  if (!r.Start(g) || !r.Tables(g, graph::kTensors, tensors) || !r.Vec(g, graph::kInputs, inputs) ||
      !r.Vec(g, graph::kOutputs, outputs) || !r.Tables(g, graph::kOperators, operators)) {
    return fail("bad subgraph");
  }
  m.inputs_ = Ints(inputs);
  m.outputs_ = Ints(outputs);

  for (flatbuffers::uoffset_t i = 0; tensors && i < tensors->size(); ++i) {
    const Table* t = tensors->Get(i);
    TfliteTensor out;
    const Vector<int32_t>* shape = nullptr;
    uint32_t bufferIndex = 0;
    if (!r.Start(t) || !r.Vec(t, tensor::kShape, shape) || !r.Scalar<int8_t>(t, tensor::kType, 0, out.type) ||
        !r.Scalar<uint32_t>(t, tensor::kBuffer, 0, bufferIndex) || !r.Str(t, tensor::kName, out.name) || !r.End()) {
      return fail("bad tensor " + std::to_string(i));
    }
    out.shape = Ints(shape);
    // Index 0 is also what an absent field reads as, so it is accepted even when the file has no
    // buffers, and the tensor's data stays empty. With 3 buffers, index 2 passes and 3 fails.
    if (bufferIndex >= buffers.size() && bufferIndex != 0) return fail("tensor " + out.name + " names a missing buffer");
    if (bufferIndex < buffers.size()) out.data = buffers[bufferIndex];
    m.tensors_.push_back(std::move(out));
  }

  // Admits -1, which TFLite uses for an optional input left out; operator outputs and the graph's
  // own lists reject negatives separately. It needs the tensor list complete, so it is used only
  // after the tensor loop.
  const auto validTensor = [&](int index) { return index >= -1 && index < static_cast<int>(m.tensors_.size()); };
  for (flatbuffers::uoffset_t i = 0; operators && i < operators->size(); ++i) {
    const Table* t = operators->Get(i);
    TfliteOperator out;
    uint32_t opcode = 0;
    const Vector<int32_t>* opInputs = nullptr;
    const Vector<int32_t>* opOutputs = nullptr;
    const Vector<uint8_t>* custom = nullptr;
    const Table* options = nullptr;
    uint8_t optionsType = 0;
    if (!r.Start(t) || !r.Scalar<uint32_t>(t, op::kOpcode, 0, opcode) || !r.Vec(t, op::kInputs, opInputs) ||
        !r.Vec(t, op::kOutputs, opOutputs) || !r.Scalar<uint8_t>(t, op::kOptionsType, 0, optionsType) ||
        !r.SubTable(t, op::kOptions, options) || !r.Vec(t, op::kCustomOptions, custom)) {
      return fail("bad operator " + std::to_string(i));
    }
    if (opcode >= codes.size()) return fail("operator " + std::to_string(i) + " names a missing code");
    out.builtin = codes[opcode].builtin;
    out.custom = codes[opcode].custom;
    out.inputs = Ints(opInputs);
    out.outputs = Ints(opOutputs);
    if (custom) out.customOptions = std::span<const uint8_t>(custom->data(), custom->size());
    // An options type of 0 means the union is empty, so null is passed. The options table is
    // opened and closed inside the operator's, whose End therefore comes last.
    if (!ReadOptions(r, optionsType ? options : nullptr, out.builtin, out.options) || !r.End()) {
      return fail("bad options of operator " + std::to_string(i));
    }
    for (int index : out.inputs) {
      if (!validTensor(index)) return fail("operator " + std::to_string(i) + " names a missing tensor");
    }
    for (int index : out.outputs) {
      if (index < 0 || !validTensor(index)) return fail("operator " + std::to_string(i) + " names a missing tensor");
    }
    m.operators_.push_back(std::move(out));
  }
  // Closes the subgraph, then the root.
  if (!r.End() || !r.End()) return fail("bad tables");
  // These lists were copied before the tensors were read, so their indices can only be checked
  // once the tensor count is known. Empty lists pass.
  for (const std::vector<int>* list : {&m.inputs_, &m.outputs_}) {
    for (int index : *list) {
      if (index < 0 || !validTensor(index)) return fail("graph input or output names a missing tensor");
    }
  }
  return m;
}

}  // namespace vesk::host::vision
