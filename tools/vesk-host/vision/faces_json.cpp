/*
 * Converts between detected faces and their JSON text. Writing builds a json tree and dumps it on
 * one line; reading checks each field before using it and gathers the faces in a local list.
 * Failures inside the reader travel as exceptions to its single catch, which turns them into a
 * message and a false return.
 */
#include "vision/faces_json.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace vesk::host::vision {
namespace {

// Six decimals are far below a pixel of any photo and keep the file readable.
double Rounded(float v) { return std::round(static_cast<double>(v) * 1e6) / 1e6; }

// Whole numbers such as 0 pass as well, since is_number covers integers and floats; a quoted
// number does not.
float Number(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) {
    throw std::runtime_error(std::string("missing number \"") + key + "\"");
  }
  const double v = it->get<double>();
  if (!std::isfinite(v)) throw std::runtime_error(std::string("\"") + key + "\" is not finite");
  return static_cast<float>(v);
}

}  // namespace

std::string FacesToJson(const std::vector<HostFace>& faces) {
  nlohmann::json list = nlohmann::json::array();
  for (const HostFace& face : faces) {
    nlohmann::json points = nlohmann::json::array();
    for (float v : face.points) points.push_back(Rounded(v));
    // Each pair starts with a string, so the nested braces become one JSON object and not an array
    // of arrays.
    list.push_back({{"yaw", Rounded(face.yaw)},
                    {"pitch", Rounded(face.pitch)},
                    {"roll", Rounded(face.roll)},
                    {"faceID", face.faceID},
                    {"points", std::move(points)}});
  }
  return nlohmann::json{{"faces", std::move(list)}}.dump() + "\n";
}

bool FacesFromJson(const std::string& text, std::vector<HostFace>& faces, std::string& error) {
  faces.clear();
  try {
    const nlohmann::json root = nlohmann::json::parse(text);
    const auto list = root.find("faces");
    if (!root.is_object() || list == root.end() || !list->is_array()) {
      throw std::runtime_error("no \"faces\" list");
    }
    std::vector<HostFace> parsed;
    for (const nlohmann::json& item : *list) {
      if (!item.is_object()) throw std::runtime_error("a face is not an object");
      HostFace face;
      face.yaw = Number(item, "yaw");
      face.pitch = Number(item, "pitch");
      face.roll = Number(item, "roll");
      const auto id = item.find("faceID");
      if (id == item.end() || !id->is_number_integer()) {
        throw std::runtime_error("missing integer \"faceID\"");
      }
      // The parser stores non-negative integers as unsigned, so those are compared as uint64_t:
      // 18446744073709551615 read as int64_t would turn into -1 and pass the range check.
      const bool fits = id->is_number_unsigned()
                            ? id->get<uint64_t>() <= uint64_t{INT32_MAX}
                            : id->get<int64_t>() >= INT32_MIN && id->get<int64_t>() <= INT32_MAX;
      if (!fits) throw std::runtime_error("\"faceID\" is out of range");
      face.faceID = id->get<int>();
      const auto points = item.find("points");
      if (points == item.end() || !points->is_array() || points->size() != face.points.size()) {
        throw std::runtime_error("\"points\" must hold " + std::to_string(face.points.size()) +
                                 " numbers");
      }
      for (size_t i = 0; i < face.points.size(); ++i) {
        const nlohmann::json& v = (*points)[i];
        // The type test must come first: get would throw its own type error on a string, and the
        // message would lose the index.
        if (!v.is_number() || !std::isfinite(v.get<double>())) {
          throw std::runtime_error("point value " + std::to_string(i) + " is not a number");
        }
        face.points[i] = v.get<float>();
      }
      parsed.push_back(face);
    }
    // Reached only when each face has passed, so an error in the last one still leaves the
    // caller's list empty.
    faces = std::move(parsed);
    return true;
  } catch (const std::exception& e) {
    error = std::string("faces file: ") + e.what();
    return false;
  }
}

}  // namespace vesk::host::vision
