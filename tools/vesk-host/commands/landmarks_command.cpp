/*
 * Finds the faces of one photo and has them written as JSON. The command takes its own option out
 * of the arguments, gives the rest to the common photo parser, checks the output name and then
 * leaves detection and writing to WriteFacesFile, whose status becomes the exit status.
 */
#include "commands/commands.h"

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#ifdef VESK_HOST_HAS_VISION
#include "vision/photo_jobs.h"
#endif

namespace vesk::host {
namespace {

constexpr const char* kUsage =
    "usage: vesk-host landmarks PHOTO -o FACES.json [--landmarks-model dlib|network]\n"
    "  writes the photo's faces (up to three, largest first): head pose in radians and the\n"
    "  106 landmarks normalised 0..1 with y up; the output line says which model ran\n"
    "  --landmarks-model M  who finds the faces: network (the face networks, 20 x faster;\n"
    "                    dlib when their files are unavailable) or dlib (default)\n"
    "  exit: 0 faces found, 1 usage, 2 unreadable photo, 3 no face (empty list written),\n"
    "        4 output not writable, 5 detector unavailable\n";

}  // namespace

int RunLandmarksCommand(int argc, char** argv) {
#ifdef VESK_HOST_HAS_VISION
  // --landmarks-model is this command's own; the rest is the common photo command line.
  vision::LandmarkModel model = vision::LandmarkModel::kDlib;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    // Index 0 is the subcommand's name and is kept in `rest`, because the common parser expects a
    // whole argument vector.
    if (i > 0 && std::string(argv[i]) == "--landmarks-model") {
      if (i + 1 >= argc || !vision::ParseLandmarkModel(argv[i + 1], model)) {
        std::cerr << "landmarks: --landmarks-model takes dlib or network, not \""
                  << (i + 1 < argc ? argv[i + 1] : "") << "\"\n"
                  << kUsage;
        return vision::kExitUsage;
      }
      // Skips the value as well, so the common parser sees neither half of the option.
      ++i;
      continue;
    }
    rest.push_back(argv[i]);
  }
  vision::PhotoCommandLine line;
  std::string message;
  if (!vision::ParsePhotoCommandLine(static_cast<int>(rest.size()), rest.data(), line, message)) {
    std::cerr << "landmarks: " << message << "\n" << kUsage;
    return vision::kExitUsage;
  }
  if (line.help) {
    std::cout << kUsage;
    return vision::kExitOk;
  }
  // The faces are JSON: a picture's name would only mislead whoever opens the file.
  if (!std::filesystem::path(line.output).extension().empty() &&
      std::filesystem::path(line.output).extension() != ".json") {
    // Reached by "faces.png" and also by "faces.JSON", as the comparison is case-sensitive;
    // "faces" without an extension passes. The check comes before detection, so a refused name
    // costs no work and writes nothing.
    std::cerr << "landmarks: the faces are written as JSON: name the output *.json, not \"" << line.output
              << "\" (the idphoto command's --landmarks draws them on the photo)\n";
    return vision::kExitUsage;
  }
  // `message` describes success and failure alike. Only kExitOk goes to stdout, so the no-face
  // case is reported on stderr although its empty list is written.
  const int status = vision::WriteFacesFile(line.photo, line.output, message, model);
  (status == vision::kExitOk ? std::cout : std::cerr) << "landmarks: " << message << "\n";
  return status;
#else
  (void)argc;
  (void)argv;
  std::cerr << "landmarks: this vesk-host was built without OpenCV and dlib\n" << kUsage;
  // A plain number, because the vision exit constants are not included in this build; it is the
  // usage text's "detector unavailable".
  return 5;
#endif
}

}  // namespace vesk::host
