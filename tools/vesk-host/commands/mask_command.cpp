#include "commands/commands.h"

#include <iostream>
#include <string>
#include <vector>

#ifdef VESK_HOST_HAS_VISION
#include "vision/photo_jobs.h"
#endif

namespace vesk::host {
namespace {

constexpr const char* kUsage =
    "usage: vesk-host mask PHOTO -o MASK.png [--segmenter auto|network|grabcut]\n"
    "  writes a person mask of the photo's size (white and opaque = person, soft edge),\n"
    "  found from the detected faces; meant for upright head-and-shoulders portraits\n"
    "  --segmenter  network: the person network (scripts/fetch_model.sh fetches it);\n"
    "               grabcut: the colour-model cut; auto (default): the network, or GrabCut\n"
    "               when the network is unavailable. The output line says which one ran.\n"
    "  exit: 0 written, 1 usage, 2 unreadable photo, 3 no face (nothing written),\n"
    "        4 output not writable, 5 detector or segmentation unavailable\n";

}  // namespace

int RunMaskCommand(int argc, char** argv) {
#ifdef VESK_HOST_HAS_VISION
  std::string message;
  // --segmenter is this command's own; the rest is the common photo command line.
  vision::SegmenterChoice segmenter = vision::SegmenterChoice::kAuto;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::string(argv[i]) == "--segmenter") {
      if (i + 1 >= argc || !vision::ParseSegmenterChoice(argv[i + 1], segmenter)) {
        std::cerr << "mask: --segmenter takes auto, network or grabcut\n" << kUsage;
        return vision::kExitUsage;
      }
      ++i;
      continue;
    }
    rest.push_back(argv[i]);
  }
  vision::PhotoCommandLine line;
  if (!vision::ParsePhotoCommandLine(static_cast<int>(rest.size()), rest.data(), line, message)) {
    std::cerr << "mask: " << message << "\n" << kUsage;
    return vision::kExitUsage;
  }
  if (line.help) {
    std::cout << kUsage;
    return vision::kExitOk;
  }
  const int status = vision::WriteMaskFile(line.photo, line.output, message, segmenter);
  (status == vision::kExitOk ? std::cout : std::cerr) << "mask: " << message << "\n";
  return status;
#else
  (void)argc;
  (void)argv;
  std::cerr << "mask: this vesk-host was built without OpenCV, dlib and the network runtime\n" << kUsage;
  return 5;
#endif
}

}  // namespace vesk::host
