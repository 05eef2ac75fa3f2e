// vesk-host paint: one free-brush session on a photo, played as an app plays it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/commands.h"
#include "commands/paint_presets.h"
#include "runner/engine_log.h"
#include "runner/idphoto_photo.h"
#include "runner/session.h"

namespace vesk::host {
namespace {

constexpr int kLongestSide = 2048;  // the engine's working-image limit asked for below
constexpr float kTouchSpacing = 8;  // pixels between the touches played along a stroke

// What the command line asks for. Stroke points stay in photo pixels here; Script scales them to
// the working image.
struct PaintOptions {
  std::string photo, output, brush, color;
  float size = 0.05f;
  std::vector<std::vector<cv::Point2f>> strokes;
};

const char* kUsage =
    "usage: vesk-host paint PHOTO -o OUT.png --brush TEXT_OR_PRESET --stroke \"x,y;x,y;...\" [--stroke ...]\n"
    "                       [--size S] [--color RRGGBB]\n"
    "       vesk-host paint --brush list\n"
    "  Paints the strokes with one brush in the free-brush component and saves the picture.\n"
    "  Stroke points are photo pixels, origin at the top left; S is the brush size as a\n"
    "  fraction of the photo width (default 0.05). TEXT is a SetBrush text; --brush list\n"
    "  prints the preset names.\n";

// Reads "10,20;30,40" as two points. A closing semicolon is accepted, while an empty pair in the
// middle fails. Points read before a failure stay in `points`, so the caller must drop the list
// when this returns false.
bool ParseStroke(const std::string& text, std::vector<cv::Point2f>& points) {
  std::stringstream in(text);
  std::string pair;
  while (std::getline(in, pair, ';')) {
    float x = 0, y = 0;
    char comma = 0;
    std::stringstream p(pair);
    if (!(p >> x >> comma >> y) || comma != ',' || !std::isfinite(x) || !std::isfinite(y)) return false;
    points.emplace_back(x, y);
  }
  return points.size() >= 2;
}

// Empty when the options are usable, else what is wrong.
std::string Parse(int argc, char** argv, PaintOptions& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and advances i past it. In the chain below it runs only once the
    // option's name has matched; without a next argument it gives null, the branch is not taken,
    // and the option falls through to the "incomplete" error.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "-o" && (v = value())) {
      o.output = v;
    } else if (a == "--brush" && (v = value())) {
      o.brush = v;
    } else if (a == "--color" && (v = value())) {
      o.color = v;
    } else if (a == "--size" && (v = value())) {
      // Text that is not a number becomes 0, which the range check after the loop refuses.
      o.size = std::strtof(v, nullptr);
    } else if (a == "--stroke" && (v = value())) {
      std::vector<cv::Point2f> points;
      if (!ParseStroke(v, points)) return std::string("a stroke needs two or more points \"x,y;x,y\": ") + v;
      o.strokes.push_back(points);
    } else if (!a.empty() && a[0] != '-' && o.photo.empty()) {
      // Only the first bare word is the photo; a second one ends in the error branch.
      o.photo = a;
    } else {
      return "unknown or incomplete option " + a;
    }
  }
  if (o.photo.empty() || o.output.empty() || o.brush.empty() || o.strokes.empty())
    return "PHOTO, -o, --brush and --stroke are needed";
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(o.size > 0 && o.size <= 1)) return "--size must be above 0 and at most 1";
  if (!o.color.empty() && (o.color.size() != 6 || o.color.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos))
    return "--color takes RRGGBB";
  // Both paths go unquoted into the session script, where the photo sits between commas: a comma
  // in its name would shift the fields that follow.
  for (const std::string& text : {o.photo, o.output}) {
    if (text.find_first_of(",#| \t") != std::string::npos) return "paths may not hold , # | or blanks: " + text;
  }
  return {};
}

// The session: the photo, the brush component, the strokes as touches (screen = working
// image, so a photo pixel is a screen pixel, y turned up), each stroke awaited as an undo
// step, then the final picture.
std::string Script(const PaintOptions& o, cv::Size working, double scale) {
  std::ostringstream s;
  s << "screen " << working.width << " " << working.height << "\n"
    << "send EditEngineLaunch\nframes 1\nfaces none\n"
    << "send SetEditSourceTexture 0,0,0," << o.photo << ",0," << kLongestSide << "\n"
    << "await tavoEditComponentPrepared 240\n"
    << "send ChangeEditComponent 2\nawait tavoEditComponentPrepared 240\n"
    << "send SetBrushSize 1," << o.size << "\n"
    << "send SetBrush " << o.brush << "\nframes 2\n";
  // Sent after SetBrush, whose text may hold a brushColor of its own.
  if (!o.color.empty()) s << "send SetBrushColor " << o.color << "\nframes 2\n";
  for (const std::vector<cv::Point2f>& stroke : o.strokes) {
    std::vector<cv::Point2f> touches{stroke.front()};
    for (size_t i = 1; i < stroke.size(); ++i) {
      const cv::Point2f a = stroke[i - 1], b = stroke[i];
      // Steps are counted in working pixels: a segment of 100 photo pixels at scale 0.5 is 50
      // long, 50 / 8 is 6.25, so 7 steps. The minimum of 1 avoids dividing by zero when two points
      // coincide and still yields a touch.
      const int steps = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y) * scale / kTouchSpacing)));
      // k starts at 1 because the segment's first point is already in the list; corners are
      // therefore not touched twice.
      for (int k = 1; k <= steps; ++k) touches.push_back(a + (b - a) * (float(k) / steps));
    }
    for (size_t i = 0; i < touches.size(); ++i) {
      // The first touch has phase 0, the last 3 and those between 1. ParseStroke demands two
      // points and each segment adds at least one touch, so a stroke has both a first and a last.
      const int phase = i == 0 ? 0 : i + 1 == touches.size() ? 3 : 1;
      // With a working height of 1024 and scale 0.5, photo row 200 becomes 1024 - 100 = 924.
      s << "touch " << phase << " " << touches[i].x * scale << " " << working.height - touches[i].y * scale
        << "\nframes 1\n";
    }
    s << "await onHistorySavedSuccess 240\nframes 2\n";
  }
  // The output path is set before the final picture is requested, and the exit is sent only after
  // the wait for that picture.
  s << "final-output " << o.output << "\nsend InitializeStep\nsend RequestFinalRenderedTexture 1\n"
    << "await onEditCurrentTextureUpdate 240\nsend EditEngineExit\nframes 1\n";
  return s.str();
}

}  // namespace

int RunPaintCommand(int argc, char** argv) {
  // Caught before Parse, which would refuse this form for lack of a photo, an output and a stroke.
  if (argc == 3 && std::string(argv[1]) == "--brush" && std::string(argv[2]) == "list") {
    for (const PaintPreset& preset : PaintPresets()) std::cout << preset.name << "\n";
    return 0;
  }
  PaintOptions o;
  if (const std::string error = Parse(argc, argv, o); !error.empty()) {
    std::cerr << "paint: " << error << "\n" << kUsage;
    return 1;
  }
  // Text that is no preset name is left as it is and reaches the engine as a SetBrush text.
  if (const std::optional<std::string> preset = PaintPresetBrush(o.brush)) o.brush = *preset;
  // The engine reads and checks the photo itself; its size comes from the header, so a
  // picture the engine would refuse is never decoded here.
  // The headers lie in the first megabytes, whatever metadata comes before the frame.
  std::ifstream in(o.photo, std::ios::binary);
  std::vector<uint8_t> bytes(size_t{4} << 20);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // A file shorter than the 4 MiB buffer ends the read early, so the buffer is cut to what
  // arrived; a file that cannot be opened leaves it empty.
  bytes.resize(static_cast<size_t>(in.gcount()));
  const std::optional<cv::Size> photo = ProbePictureSize(bytes);
  if (!photo) {
    std::cerr << "paint: " << o.photo << " is not a readable PNG or JPEG picture\n";
    return 2;
  }
  // Never above 1, so small photos are not enlarged. A 6000 x 4000 photo gets 2048 / 6000, about
  // 0.341, and a working size of 2048 x 1365.
  const double scale = std::min(1.0, double(kLongestSide) / std::max(photo->width, photo->height));
  const cv::Size working(int(std::lround(photo->width * scale)), int(std::lround(photo->height * scale)));
  // The process id keeps paint commands running at the same time from sharing a script.
  const std::filesystem::path script =
      std::filesystem::temp_directory_path() / ("vesk-paint-" + std::to_string(::getpid()) + ".txt");
  // The stream is a temporary that ends with this condition, so the script is closed before the
  // session opens it.
  if (!(std::ofstream(script) << Script(o, working, scale))) {
    std::cerr << "paint: cannot write " << script << "\n";
    return 3;
  }
  EngineLogRoute quiet;  // the engine's log is not for every run
  std::string logError;
  // The result is not checked: painting goes ahead even when the log could not be routed.
  quiet.Open("", false, logError);
  std::ostringstream discard;
  // The session's normal output is discarded and its errors go to stderr. The finder returns no
  // faces, in line with "faces none" in the script.
  Session session(discard, std::cerr, [](const cv::Mat&) { return std::vector<HostFace>{}; });
  const int status = session.Run(script.string());
  // Removed before the status is examined, so a failed session leaves no script behind. A zero
  // status without an output file also counts as failure.
  std::filesystem::remove(script);
  if (status != 0 || !std::filesystem::exists(o.output)) {
    std::cerr << "paint: the session failed (status " << status << ")\n";
    return 4;
  }
  std::cout << "wrote " << o.output << "\n";
  return 0;
}

}  // namespace vesk::host
