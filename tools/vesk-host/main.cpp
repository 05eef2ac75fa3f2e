// vesk-host: the reference host. It plays the app's part on a desktop.
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "commands/face_finder.h"
#include "runner/interrupt_cleanup.h"
#include "runner/session.h"

namespace {

constexpr const char* kRunUsage =
    "usage: vesk-host run SCRIPT\n"
    "  plays a session script against the engine: every call the engine makes into the host\n"
    "  is printed, the engine's log goes to stderr (the commands are in README.md)\n"
    "  exit: 0 done, 1 the engine could not start, 2 a script error\n";

void PrintUsage(std::ostream& to) {
  to << "usage:\n"
        "  vesk-host run SCRIPT                 play a session script against the engine\n"
        "  vesk-host landmarks PHOTO -o FILE    face landmarks and pose as faces JSON\n"
        "  vesk-host mask PHOTO -o MASK.png     person mask (white = person)\n"
        "  vesk-host idphoto PHOTO -o OUT.png   the whole ID-photo edit (--help for options)\n"
        "  vesk-host paint PHOTO -o OUT.png     free-brush strokes (no arguments for options)\n"
        "  vesk-host --help                     this text\n";
}

}  // namespace

// Commands are tested in order and a match returns its own result as the exit code, so a new
// command needs its branch above the unknown-command lines at the end. A bare call prints the
// usage to stderr and exits 1, while help that was asked for goes to stdout and exits 0.
int main(int argc, char** argv) {
  // Comes before the arguments are looked at, so it is in place whichever command then runs.
  vesk::host::InstallInterruptCleanup();
  if (argc < 2) {
    PrintUsage(std::cerr);
    return 1;
  }
  const std::string command = argv[1];
  if (command == "-h" || command == "--help" || command == "help") {
    PrintUsage(std::cout);
    return 0;
  }
  // This test has to stand above the run itself: `run --help` also has an argc of 3 and would
  // otherwise be played as a script named --help.
  if (command == "run" && argc == 3 && (std::string(argv[2]) == "-h" || std::string(argv[2]) == "--help")) {
    std::cout << kRunUsage;
    return 0;
  }
  if (command == "run" && argc != 3) {
    std::cerr << kRunUsage;
    return 1;
  }
  if (command == "run") {
    vesk::host::Session session(std::cout, std::cerr, vesk::host::MakeFaceFinder());
    return session.Run(argv[2]);
  }
  // The shift leaves the command's name at index 0 and its own arguments from index 1: `vesk-host
  // mask a.png -o m.png` has an argc of 5 and hands over 4.
  if (command == "landmarks") return vesk::host::RunLandmarksCommand(argc - 1, argv + 1);
  if (command == "mask") return vesk::host::RunMaskCommand(argc - 1, argv + 1);
  if (command == "idphoto") return vesk::host::RunIdPhotoCommand(argc - 1, argv + 1);
  if (command == "paint") return vesk::host::RunPaintCommand(argc - 1, argv + 1);
  std::cerr << "vesk-host: unknown command \"" << command << "\"\n";
  PrintUsage(std::cerr);
  return 1;
}
