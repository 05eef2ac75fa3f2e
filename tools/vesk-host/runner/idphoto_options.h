#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vesk::host {

// What the idphoto job makes, as the command line asks for it.
struct IdPhotoOptions {
  std::string photo;
  std::string output;   // *.png or *.jpg / *.jpeg; both opaque unless keepAlpha
  // Several photos go into a folder in one process: `photos` holds them all and `output`
  // the folder, each result named after its photo with the `batchType` extension.
  std::vector<std::string> photos;
  bool batch = false;
  std::string batchType = ".png";
  std::string compare;  // optional before/after picture, *.png or *.jpg
  // Optional pictures of what the host found, written before the engine runs: the photo
  // with the landmarks drawn, and the person mask (*.png or *.jpg each).
  std::string landmarks;
  std::string mask;
  // The engine's background modes: 0 keeps the photo's background, 1 a solid colour,
  // 2 a vertical gradient (color1 at the top), 3 a radial gradient (color1 in the centre).
  int backgroundMode = 1;
  std::string color1 = "FFFFFF";  // RRGGBB, as the engine's colour fields read it
  std::string color2 = "FFFFFF";
  // Retouch settings by their host names ("mopi", "meibai", ...), each -1..1, in the order
  // first given; a later value for the same name replaces the earlier one.
  std::vector<std::pair<std::string, float>> retouch = {{"mopi", 0.5f}, {"meibai", 0.2f}};
  // Style makeup: the engine's style text ("package,type|..."), empty for none, and its
  // strength 0..1. `listMakeup` asks only for the bundled style names.
  std::string makeup;
  float makeupStrength = 1;
  bool listMakeup = false;
  // Face reshaping settings by their host names ("xiaolian", "yandaxiao", ...), each
  // -1..1, in the order first given; none by default.
  std::vector<std::pair<std::string, float>> reshape;
  int maxSize = 2048;  // longest side of the edited picture
  int enhance = 0;     // the engine's mask refinement window; 0 takes the host's mask as it is
  std::string maskStrokes;  // optional JSON of brush strokes that correct the person mask
  // Who finds the person: "auto" (the network, or GrabCut when it is unavailable),
  // "network" or "grabcut".
  std::string segmenter = "auto";
  // Who finds the faces: "network" (dlib when the network files are missing) or "dlib".
  std::string landmarksModel = "network";
  // A PNG keeps the engine's cut-out (alpha = the person) only when asked; otherwise
  // both formats are opaque.
  bool keepAlpha = false;
  int face = 0;  // 1-based face to edit among the plausible ones, largest first; 0 the largest
  // Print resolution written into the picture; 0 keeps the photo's own, or 300.
  int dpi = 0;
  std::string size;   // a photo format (id_formats.h); empty keeps the photo's framing
  bool level = false; // turn the head upright (by the eyes' roll) before cropping
  int maxKb = 0;      // JPEG only: the largest quality whose file fits in this many KB
  // The paper of a print sheet (A4, 6x4in, ...) of as many copies as fit, written beside
  // the output as OUT_sheet.png (or .jpg); empty for none.
  std::string sheet;
  std::string report; // the compliance report (*.json)
  std::string logFile;  // the engine's log; without it (and --verbose) the log is dropped
  bool verbose = false;
  bool timings = false;  // print when each step of the job ran and how long it took
  bool help = false;

  // The DPI the result is made at: the one asked for, else 300.
  int PrintDpi() const { return dpi > 0 ? dpi : 300; }
};

// The retouch names the engine knows, and what each does.
struct RetouchName {
  const char* name;
  const char* meaning;
};
const std::vector<RetouchName>& RetouchNames();

// Parses "PHOTO... -o OUT [options]" (argv[0], the command's name, is skipped). False with
// `error` set on anything it cannot take; `options` then holds no meaning.
bool ParseIdPhotoCommandLine(int argc, const char* const* argv, IdPhotoOptions& options,
                             std::string& error);

// The usage text, exit codes included.
std::string IdPhotoUsage();

}  // namespace vesk::host
