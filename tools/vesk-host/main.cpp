// vesk-host: the reference host. It plays the app's part on a desktop.
#include <cstring>
#include <iostream>
#include <string>

#include "runner/session.h"


namespace {

void PrintUsage() {
  std::cerr << "usage:\n"
               "  vesk-host run SCRIPT                 play a session script against the engine\n"
      ;
}

vesk::host::FaceFinder MakeFaceFinder() { return {}; }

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
  PrintUsage();
  return 2;
}
