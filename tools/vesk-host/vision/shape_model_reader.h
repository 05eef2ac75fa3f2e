#pragma once

#include <string>

namespace dlib {
class shape_predictor;
}

namespace vesk::host::vision {

// Reads dlib's shape predictor file (its own binary serialisation: variable-length
// integers, floats as mantissa and exponent) straight from memory, about ten times faster
// than dlib's stream deserialiser. False with `error` set when the file is missing, not in
// that format, or inconsistent; the caller then falls back to dlib's own reader.
bool ReadShapePredictor(const std::string& path, dlib::shape_predictor& predictor, std::string& error);

}  // namespace vesk::host::vision
