// With face_detector.cpp, the only files that include dlib: its headers are slow to compile.
#include "vision/shape_model_reader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

#include <dlib/image_processing/shape_predictor.h>

namespace vesk::host::vision {
namespace {

// Far more cascades, trees, splits, leaves or landmarks than any shape model has.
constexpr int64_t kMostElements = 1 << 20;
constexpr int64_t kMostCascades = 256;

// dlib's serialised values, read from a byte buffer; any fault sticks and ends the read.
class Reader {
 public:
  Reader(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
  bool Ok() const { return ok_; }

  // A control byte (bit 7: negative, low four bits: byte count), then the bytes, least
  // significant first.
  int64_t Int() {
    if (!ok_ || p_ >= end_) return Fail();
    const uint8_t control = *p_++;
    const int size = control & 0x0f;
    if (size == 0 || size > 8 || end_ - p_ < size || (control & 0x70)) return Fail();
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | p_[i];
    p_ += size;
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Fail();
    return (control & 0x80) ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  }

  // A count that must fit what is left of the buffer (each element takes a byte at least)
  // and a bound far above any real model, so a damaged file allocates nothing absurd.
  size_t Count(int64_t most = kMostElements) {
    const int64_t n = Int();
    if (n < 0 || n > end_ - p_ || n > most) return static_cast<size_t>(Fail());
    return static_cast<size_t>(n);
  }

  // Mantissa and exponent; three exponents stand for infinities and not-a-number.
  float Float() {
    const int64_t mantissa = Int();
    const int64_t exponent = Int();
    if (exponent == 32000) return std::numeric_limits<float>::infinity();
    if (exponent == 32001) return -std::numeric_limits<float>::infinity();
    if (exponent == 32002) return std::numeric_limits<float>::quiet_NaN();
    // mantissa * 2^exponent, the power built from its bits (std::ldexp is slow per call).
    if (exponent < -1022 || exponent > 1023) {
      return static_cast<float>(std::ldexp(static_cast<double>(mantissa), static_cast<int>(exponent)));
    }
    const uint64_t bits = static_cast<uint64_t>(exponent + 1023) << 52;
    double power;
    std::memcpy(&power, &bits, sizeof power);
    return static_cast<float>(static_cast<double>(mantissa) * power);
  }

  // A column vector: its size as minus rows and minus columns, then the elements.
  dlib::matrix<float, 0, 1> Column() {
    const int64_t rows = -Int(), cols = -Int();
    if (rows < 0 || cols != 1 || rows > end_ - p_ || rows > kMostElements) {
      Fail();
      return {};
    }
    dlib::matrix<float, 0, 1> m(rows);
    for (int64_t r = 0; r < rows && ok_; ++r) m(r) = Float();
    return m;
  }

 private:
  int64_t Fail() {
    ok_ = false;
    return 0;
  }
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

}  // namespace

bool ReadShapePredictor(const std::string& path, dlib::shape_predictor& predictor, std::string& error) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(file ? static_cast<size_t>(file.tellg()) : 0);
  file.seekg(0);
  if (bytes.empty() || !file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + path;
    return false;
  }
  Reader in(bytes.data(), bytes.data() + bytes.size());
  const int64_t version = in.Int();
  const dlib::matrix<float, 0, 1> initial = in.Column();
  std::vector<std::vector<dlib::impl::regression_tree>> forests(in.Count(kMostCascades));
  for (auto& forest : forests) {
    forest.resize(in.Count());
    for (auto& tree : forest) {
      tree.splits.resize(in.Count());
      for (auto& split : tree.splits) {
        split.idx1 = static_cast<unsigned long>(in.Int());
        split.idx2 = static_cast<unsigned long>(in.Int());
        split.thresh = in.Float();
      }
      tree.leaf_values.resize(in.Count());
      for (auto& leaf : tree.leaf_values) leaf = in.Column();
      if (!in.Ok()) break;
    }
    if (!in.Ok()) break;
  }
  std::vector<std::vector<unsigned long>> anchors(in.Count(kMostCascades));
  for (auto& list : anchors) {
    list.resize(in.Count());
    for (auto& a : list) a = static_cast<unsigned long>(in.Int());
  }
  std::vector<std::vector<dlib::vector<float, 2>>> deltas(in.Count(kMostCascades));
  for (auto& list : deltas) {
    list.resize(in.Count());
    for (auto& d : list) {
      d.x() = in.Float();
      d.y() = in.Float();
    }
  }
  if (!in.Ok() || version != 1 || initial.size() == 0 || initial.size() % 2 || forests.size() != anchors.size() ||
      forests.size() != deltas.size()) {
    error = path + " is not a shape predictor in dlib's binary format";
    return false;
  }

  // The file keeps each feature pixel as a landmark of the mean shape plus an offset; the
  // predictor is built from the pixels themselves and finds the same landmarks again.
  const long parts = initial.size() / 2;
  std::vector<std::vector<dlib::vector<float, 2>>> pixels(deltas.size());
  for (size_t c = 0; c < deltas.size(); ++c) {
    if (anchors[c].size() != deltas[c].size()) {
      error = path + ": inconsistent feature pixels";
      return false;
    }
    for (size_t i = 0; i < deltas[c].size(); ++i) {
      const long a = static_cast<long>(anchors[c][i]);
      if (a >= parts) {
        error = path + ": a feature pixel names a missing landmark";
        return false;
      }
      pixels[c].push_back(dlib::vector<float, 2>(initial(2 * a), initial(2 * a + 1)) + deltas[c][i]);
    }
    for (const auto& tree : forests[c]) {
      if (tree.leaf_values.size() != tree.splits.size() + 1) {
        error = path + ": a regression tree is not complete";
        return false;
      }
      for (const auto& split : tree.splits) {
        if (split.idx1 >= pixels[c].size() || split.idx2 >= pixels[c].size()) {
          error = path + ": a split names a missing feature pixel";
          return false;
        }
      }
    }
  }
  predictor = dlib::shape_predictor(initial, forests, pixels);
  return true;
}

}  // namespace vesk::host::vision
