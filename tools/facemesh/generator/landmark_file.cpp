/*
 * Reads and writes landmark text line by line. The reader fills a HostFaceFile, stops at the first
 * line it cannot parse with the path and line number in `error`, and returns a face only once the
 * size, the pose and every landmark have been seen. The writer puts out commented header lines,
 * then one indexed point per line.
 */
#include "generator/landmark_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace facemesh {

std::optional<HostFaceFile> ReadHostFaceFile(const std::filesystem::path& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path.string();
    return std::nullopt;
  }
  HostFaceFile face;
  std::array<bool, 106> seen{};
  bool sized = false, posed = false;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    bool ok = true;
    if (key == "size") {
      ok = static_cast<bool>(fields >> face.width >> face.height) && face.width > 0 && face.height > 0;
      sized = true;
    } else if (key == "pose") {
      ok = static_cast<bool>(fields >> face.yaw >> face.pitch >> face.roll);
      posed = true;
    } else {
      int index = -1;
      float x = 0, y = 0;
      // The whole line is parsed again because `key` already took the index from the stream. A
      // repeated index fails like a malformed one, so a later line cannot overwrite a landmark.
      ok = std::sscanf(line.c_str(), "%d %f %f", &index, &x, &y) == 3 && index >= 0 && index < 106 && !seen[index];
      if (ok) {
        face.points[index] = {x, y};
        seen[index] = true;
      }
    }
    if (!ok) {
      error = path.string() + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
      return std::nullopt;
    }
  }
  // From here `sized` also stands for completeness: one unseen landmark turns it false.
  for (bool s : seen) sized = sized && s;
  if (!sized || !posed) {
    error = path.string() + ": needs a size, a pose and all 106 landmarks";
    return std::nullopt;
  }
  return face;
}

bool WriteLandmarkFile(const std::filesystem::path& path, const std::string& header, const Landmarks& points) {
  std::ofstream out(path);
  std::istringstream lines(header);
  std::string line;
  while (std::getline(lines, line)) out << (line.empty() ? "#" : "# " + line) << "\n";
  for (size_t i = 0; i < points.size(); ++i) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu %.4f %.4f\n", i, points[i].x, points[i].y);
    out << text;
  }
  return static_cast<bool>(out);
}

}  // namespace facemesh
