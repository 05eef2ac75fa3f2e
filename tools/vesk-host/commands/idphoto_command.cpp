#include <iostream>
#include <string>

#include "commands/commands.h"
#include "runner/idphoto_job.h"
#include "runner/idphoto_makeup.h"

namespace vesk::host {

int RunIdPhotoCommand(int argc, char** argv) {
  IdPhotoOptions options;
  std::string error;
  if (!ParseIdPhotoCommandLine(argc, argv, options, error)) {
    std::cerr << "idphoto: " << error << "\n(vesk-host idphoto --help lists the options)\n";
    return kIdPhotoUsage;
  }
  if (options.help) {
    std::cout << IdPhotoUsage();
    return kIdPhotoWritten;
  }
  if (options.listMakeup) {
    for (const std::string& name : BundledMakeupStyles()) std::cout << name << "\n";
    return kIdPhotoWritten;
  }
  return RunIdPhotoJob(options, MakeVisionAnalyzer(options.segmenter), std::cout, std::cerr);
}

}  // namespace vesk::host
