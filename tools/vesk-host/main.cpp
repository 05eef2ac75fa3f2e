// vesk-host: the reference host. It plays the app's part on a desktop.
#include <cstring>
#include <iostream>
#include <string>

#include "runner/session.h"

#ifdef VESK_HOST_HAS_VISION
#include "commands/commands.h"
#endif

namespace {

void PrintUsage() {
  std::cerr << "usage:\n"
               "  vesk-host run SCRIPT                 play a session script against the engine\n"
#ifdef VESK_HOST_HAS_VISION
               "  vesk-host landmarks PHOTO -o FILE    face landmarks and pose as faces JSON\n"
               "  vesk-host mask PHOTO -o MASK.png     person mask (white = person)\n"
#endif
      ;
}

vesk::host::FaceFinder MakeFaceFinder() {
#ifdef VESK_HOST_HAS_VISION
  return vesk::host::FindHostFaces;
#else
  return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage();
    return 2;
  }
  const std::string command = argv[1];
  if (command == "run" && argc == 3) {
    vesk::host::Session session(std::cout, std::cerr, MakeFaceFinder());
    return session.Run(argv[2]);
  }
#ifdef VESK_HOST_HAS_VISION
  if (command == "landmarks") return RunLandmarksCommand(argc - 1, argv + 1);
  if (command == "mask") return RunMaskCommand(argc - 1, argv + 1);
#endif
  PrintUsage();
  return 2;
}
