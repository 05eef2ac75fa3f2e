// vesk-host: the reference host. It plays the app's part on a desktop.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "commands/face_finder.h"
#include "runner/interrupt_cleanup.h"
#include "runner/session.h"

namespace {

void PrintUsage() {
  std::cerr << "usage:\n"
               "  vesk-host run SCRIPT                 play a session script against the engine\n"
               "  vesk-host landmarks PHOTO -o FILE    face landmarks and pose as faces JSON\n"
               "  vesk-host mask PHOTO -o MASK.png     person mask (white = person)\n"
               "  vesk-host idphoto PHOTO -o OUT.png   the whole ID-photo edit (--help for options)\n"
               "  vesk-host paint PHOTO -o OUT.png     free-brush strokes (no arguments for options)\n";
}

}  // namespace

int main(int argc, char** argv) {
  vesk::host::InstallInterruptCleanup();
  if (argc < 2) {
    PrintUsage();
    return 1;
  }
  const std::string command = argv[1];
  if (command == "run" && argc == 3) {
    vesk::host::Session session(std::cout, std::cerr, vesk::host::MakeFaceFinder());
    return session.Run(argv[2]);
  }
  if (command == "landmarks") return vesk::host::RunLandmarksCommand(argc - 1, argv + 1);
  if (command == "mask") return vesk::host::RunMaskCommand(argc - 1, argv + 1);
  if (command == "idphoto") return vesk::host::RunIdPhotoCommand(argc - 1, argv + 1);
  if (command == "paint") return vesk::host::RunPaintCommand(argc - 1, argv + 1);
  PrintUsage();
  return 1;
}
