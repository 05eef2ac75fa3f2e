#include "runner/idphoto_batch.h"

#include <filesystem>
#include <ostream>
#include <set>

namespace vesk::host {

namespace fs = std::filesystem;

int RunIdPhotoBatch(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                    std::ostream& err) {
  const fs::path folder(options.output);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    err << "idphoto: cannot make the folder " << options.output << "\n";
    return kIdPhotoWriteFailed;
  }
  int status = kIdPhotoWritten, written = 0;
  std::set<std::string> names;
  for (const std::string& photo : options.photos) {
    IdPhotoOptions one = options;
    one.photos = {photo};
    one.photo = photo;
    one.batch = false;
    std::string name = fs::path(photo).stem().string();
    // Two photos of one name (from two folders) get a number, not each other's file.
    for (int n = 2; names.contains(name); ++n) name = fs::path(photo).stem().string() + "-" + std::to_string(n);
    names.insert(name);
    one.output = (folder / (name + options.batchType)).string();
    const int result = RunIdPhotoJob(one, analyzer, out, err);
    if (result == kIdPhotoWritten) {
      ++written;
    } else if (status == kIdPhotoWritten) {
      status = result;
    }
  }
  out << "idphoto: " << written << " of " << options.photos.size() << " photos written into " << options.output << "\n";
  return status;
}

}  // namespace vesk::host
