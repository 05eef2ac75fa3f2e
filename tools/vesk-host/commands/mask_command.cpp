#include "commands/commands.h"

#include <iostream>
#include <string>

#ifdef VESK_HOST_HAS_VISION
#include "vision/photo_jobs.h"
#endif

namespace vesk::host {
namespace {

constexpr const char* kUsage =
    "usage: vesk-host mask PHOTO -o MASK.png\n"
    "  writes a person mask of the photo's size (white and opaque = person, soft edge),\n"
    "  found from the detected faces; meant for upright head-and-shoulders portraits\n"
    "  exit: 0 written, 1 usage, 2 unreadable photo, 3 no face (nothing written),\n"
    "        4 output not writable, 5 detector or segmentation unavailable\n";

}  // namespace

int RunMaskCommand(int argc, char** argv) {
#ifdef VESK_HOST_HAS_VISION
  vision::PhotoCommandLine line;
  std::string message;
  if (!vision::ParsePhotoCommandLine(argc, argv, line, message)) {
    std::cerr << "mask: " << message << "\n" << kUsage;
    return vision::kExitUsage;
  }
  if (line.help) {
    std::cout << kUsage;
    return vision::kExitOk;
  }
  const int status = vision::WriteMaskFile(line.photo, line.output, message);
  (status == vision::kExitOk ? std::cout : std::cerr) << "mask: " << message << "\n";
  return status;
#else
  (void)argc;
  (void)argv;
  std::cerr << "mask: this vesk-host was built without OpenCV and dlib\n" << kUsage;
  return 5;
#endif
}

}  // namespace vesk::host
