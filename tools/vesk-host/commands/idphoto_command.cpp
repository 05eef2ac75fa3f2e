/*
 * Turns the command line into options and passes them to either the single-photo job or the batch,
 * whose result becomes the exit status. Help and the makeup list are answered first, before a log
 * is opened or an analyzer made.
 */
#include <filesystem>
#include <iostream>
#include <string>

#include "commands/commands.h"
#include "runner/engine_log.h"
#include "runner/idphoto_batch.h"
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
  // The engine's log is for whoever looks into a problem, not for every run.
  EngineLogRoute log;
  // The route is a local of this function, so it outlives the job or batch started below. A log
  // that cannot be opened ends the command before a photo is touched.
  if (!log.Open(options.logFile, options.verbose, error)) {
    std::cerr << "idphoto: " << error << "\n";
    return kIdPhotoWriteFailed;
  }
  const PhotoAnalyzer analyzer = MakeVisionAnalyzer(options.segmenter, options.landmarksModel);
  if (options.batch) return RunIdPhotoBatch(options, analyzer, std::cout, std::cerr);
  return RunIdPhotoJob(options, analyzer, std::cout, std::cerr);
}

}  // namespace vesk::host
