/*
 * Writes person masks for one photo or several. After its own option is taken out, the arguments
 * are first offered to RunBatch, which handles two or more photos and an output folder; if it
 * declines with -1, the common photo parser and WriteMaskFile deal with the single photo. A build
 * without the vision code prints a notice and returns 5.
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
    "usage: vesk-host mask PHOTO -o MASK.png [--segmenter auto|network|grabcut]\n"
    "       vesk-host mask PHOTO PHOTO... -o FOLDER [--segmenter ...]\n"
    "  writes a person mask of the photo's size (white and opaque = person, soft edge),\n"
    "  found from the detected faces; meant for upright head-and-shoulders portraits.\n"
    "  Several photos share one process (the models load once): FOLDER/<photo name>.png\n"
    "  --segmenter  network: the person network (scripts/fetch_model.sh fetches it);\n"
    "               grabcut: the colour-model cut; auto (default): the network, or GrabCut\n"
    "               when the network is unavailable. The output line says which one ran.\n"
    "  exit: 0 written, 1 usage, 2 unreadable photo, 3 no face (nothing written),\n"
    "        4 output not writable, 5 detector or segmentation unavailable\n";

#ifdef VESK_HOST_HAS_VISION
// More than one photo: the masks go to the folder named by -o. -1 when `args` name one
// photo or none (the single-photo command line then decides).
int RunBatch(const std::vector<char*>& args, vision::SegmenterChoice segmenter) {
  std::vector<std::string> photos;
  std::string folder;
  // Starts at 1 to pass over the subcommand's name. An -o without a value fails the first test
  // and, as it begins with a dash, the second too, so it ends in the last branch.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string arg = args[i];
    if ((arg == "-o" || arg == "--output") && i + 1 < args.size()) {
      folder = args[++i];
    } else if (!arg.empty() && arg[0] != '-') {
      photos.push_back(arg);
    } else {
      return -1;  // help, a misplaced -o or an unknown option: the common parser says so
    }
  }
  if (photos.size() < 2) return -1;
  // The error_code overload keeps is_directory from throwing; a path that cannot be examined
  // counts as no folder. The folder is not created here, so a missing one is a usage error.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    std::cerr << "mask: with several photos, -o names an existing folder\n" << kUsage;
    return vision::kExitUsage;
  }
  std::vector<std::string> messages;
  const int status = vision::WriteMaskFiles(photos, folder, messages, segmenter);
  // One line per message, all on stdout whatever the status, so a script must look at the exit
  // status to notice a failure. The single-photo path below sends failures to stderr instead.
  for (const std::string& m : messages) std::cout << "mask: " << m << "\n";
  return status;
}
#endif

}  // namespace

int RunMaskCommand(int argc, char** argv) {
#ifdef VESK_HOST_HAS_VISION
  std::string message;
  // --segmenter is this command's own; the rest is the common photo command line.
  vision::SegmenterChoice segmenter = vision::SegmenterChoice::kAuto;
  std::vector<char*> rest;
  // The name at index 0 stays in `rest`, since both RunBatch and the common parser skip or expect
  // it there.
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
  // Exit statuses are zero or more, which leaves -1 free to mean "not a batch". This has to run
  // before the common parser, which fills in one photo and one output.
  if (const int status = RunBatch(rest, segmenter); status >= 0) return status;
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
