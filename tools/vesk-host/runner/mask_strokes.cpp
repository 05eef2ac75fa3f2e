/*
 * Reads brush strokes from JSON, checks them against the photo's size and turns them into lines of
 * a session script. Reading rejects the whole file at the first bad stroke, so the script writer
 * can divide and scale without checking again. Both sides work in photo pixels until the script is
 * written, where positions become fractions of the screen.
 */
#include "runner/mask_strokes.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace vesk::host {
namespace {

// The engine's mask brush is 1.4 times the size it is given, as a fraction of the
// canvas width, and the message takes sizes as a fraction of the screen width.
constexpr double kMaskBrushScale = 1.4;

// Seven significant digits: far below a pixel, and short to read.
std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.7g", value);
  return buffer;
}

// For example 1440.2 becomes 1442, while 1440 stays as it is.
double RoundUpToEven(double v) { return std::ceil(v / 2) * 2; }

// The canvas the engine fits `photo` into on `screen`, in screen pixels.
cv::Size2d FittedCanvas(cv::Size photo, cv::Size screen) {
  const double r = double(photo.width) / photo.height;
  // A photo narrower in shape than the screen fills its height, any other fills its width. A 3000
  // x 4000 photo (0.75) on a 1080 x 1920 screen (0.5625) fills the width, giving a canvas of 1080
  // x 1440.
  const bool byHeight = r < double(screen.width) / screen.height;
  const cv::Size2d fitted = byHeight ? cv::Size2d(r * screen.height, screen.height)
                                     : cv::Size2d(screen.width, screen.width / r);
  return {RoundUpToEven(fitted.width), RoundUpToEven(fitted.height)};
}

}  // namespace

std::optional<std::vector<MaskStroke>> ReadMaskStrokes(const std::string& path, cv::Size photo, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read mask strokes " + path;
    return std::nullopt;
  }
  // Parse errors, absent keys, wrong types and the checks below all throw, and the single catch
  // puts the file's path before the message.
  try {
    const nlohmann::json doc = nlohmann::json::parse(in);
    const auto& list = doc.at("strokes");
    if (!list.is_array()) throw std::runtime_error("\"strokes\" is not a list");
    std::vector<MaskStroke> strokes;
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& s = list[i];
      const std::string where = "stroke " + std::to_string(i + 1) + ": ";
      MaskStroke stroke;
      const std::string mode = s.at("mode").get<std::string>();
      if (mode != "add" && mode != "erase") throw std::runtime_error(where + "mode is \"add\" or \"erase\"");
      stroke.erase = mode == "erase";
      stroke.size = s.at("size").get<double>();
      if (!std::isfinite(stroke.size) || stroke.size < 1 || stroke.size > photo.width) {
        throw std::runtime_error(where + "size must be 1 to " + std::to_string(photo.width) + " pixels");
      }
      const auto& points = s.at("points");
      if (!points.is_array() || points.empty()) throw std::runtime_error(where + "needs at least one point");
      for (const auto& p : points) {
        if (!p.is_array() || p.size() != 2) throw std::runtime_error(where + "a point is [x, y]");
        const cv::Point2d point(p[0].get<double>(), p[1].get<double>());
        // The far edges count as inside, so x may equal the photo's width and y its height.
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < 0 || point.y < 0 ||
            point.x > photo.width || point.y > photo.height) {
          throw std::runtime_error(where + "point (" + Number(point.x) + ", " + Number(point.y) +
                                   ") is outside the " + std::to_string(photo.width) + " x " +
                                   std::to_string(photo.height) + " photo");
        }
        stroke.points.push_back(point);
      }
      strokes.push_back(std::move(stroke));
    }
    return strokes;
  } catch (const std::exception& e) {
    error = "mask strokes " + path + ": " + e.what();
    return std::nullopt;
  }
}

std::string MaskStrokeScript(const std::vector<MaskStroke>& strokes, cv::Size photo, cv::Size screen) {
  const cv::Size2d canvas = FittedCanvas(photo, screen);
  std::ostringstream script;
  for (const MaskStroke& stroke : strokes) {
    const int mode = stroke.erase ? 2 : 1;
    // Dividing by the scale cancels the engine's own enlargement. A size of 40 on a photo 1000
    // wide is 0.04 of the canvas, sent as 0.02857143 when the canvas is as wide as the screen.
    const double fractionOfCanvas = stroke.size / photo.width / kMaskBrushScale;
    script << "send SetCurrentBrushMode " << mode << ",1\n"
           << "send SetBrushSize " << mode << "," << Number(fractionOfCanvas * canvas.width / screen.width) << "\n"
           << "stroke";
    for (const cv::Point2d& p : stroke.points) {
      // Photo pixels (y down) to the canvas, centred on the screen (y up), normalised.
      const double u = p.x / photo.width, v = 1 - p.y / photo.height;
      // With the 1080 x 1440 canvas on a 1080 x 1920 screen, the photo's top-left corner has u = 0
      // and v = 1, and lands at x = 0 and y = (960 + 720) / 1920 = 0.875.
      const double x = (screen.width / 2.0 + (u - 0.5) * canvas.width) / screen.width;
      const double y = (screen.height / 2.0 + (v - 0.5) * canvas.height) / screen.height;
      script << " " << Number(x) << " " << Number(y);
    }
    script << "\n";
  }
  // With no strokes the script stays empty, so there is no brush pass to confirm.
  if (!strokes.empty()) script << "send ResetBrushMaskToNormalState 1\n";
  return script.str();
}

}  // namespace vesk::host
