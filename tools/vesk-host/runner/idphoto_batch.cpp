/*
 * Runs a list of photos through one job each, overlapping neighbours to save time. While the
 * current job is in Finish, a second thread waits for its examination to end and then calls Start
 * on the next job. The loop joins that thread before the next job becomes the current one, so at
 * most two jobs are alive at once.
 */
#include "runner/idphoto_batch.h"

#include <filesystem>
#include <future>
#include <memory>
#include <sstream>
#include <ostream>
#include <set>
#include <vector>

namespace vesk::host {

namespace fs = std::filesystem;

int RunIdPhotoBatch(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                    std::ostream& err) {
  const fs::path folder(options.output);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) fs::create_directory(folder, ec);
  // The result of making the folder is judged by looking again, so a folder that appeared in the
  // meantime is accepted.
  if (!fs::is_directory(folder, ec)) {
    err << "idphoto: cannot make the folder " << options.output << "\n";
    return kIdPhotoWriteFailed;
  }
  std::vector<IdPhotoOptions> jobs;
  std::set<std::string> names;
  for (const std::string& photo : options.photos) {
    IdPhotoOptions one = options;
    one.photos = {photo};
    one.photo = photo;
    one.batch = false;
    std::string name = fs::path(photo).stem().string();
    // Two photos of one name (from two folders) get a number, not each other's file.
    for (int n = 2; names.contains(name); ++n) name = fs::path(photo).stem().string() + "-" + std::to_string(n);
    // a/me.jpg and b/me.jpg become "me" and "me-2"; a later me-2.jpg then becomes "me-2-2".
    names.insert(name);
    one.output = (folder / (name + options.batchType)).string();
    jobs.push_back(std::move(one));
  }
  int status = kIdPhotoWritten, written = 0;
  auto job = jobs.empty() ? nullptr : std::make_unique<IdPhotoJob>(jobs[0], analyzer);
  int started = job ? job->Start(err) : kIdPhotoWritten;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The next photo is read and its faces and person are found while the engine works on
    // this one, once this one's are found.
    std::unique_ptr<IdPhotoJob> next;
    std::future<int> nextStarted;
    std::ostringstream nextErr;
    if (i + 1 < jobs.size()) {
      next = std::make_unique<IdPhotoJob>(jobs[i + 1], analyzer);
      // A job whose Start failed has no examination to wait for.
      const bool examining = started == kIdPhotoWritten;
      nextStarted = std::async(std::launch::async, [&, examining] {
        if (examining) job->WaitExamined();
        return next->Start(nextErr);
      });
    }
    // Finish needs a successful Start; otherwise the code from Start is this photo's result.
    const int result = started == kIdPhotoWritten ? job->Finish(out, err) : started;
    if (jobs[i].timings) out << job->Timings();
    if (result == kIdPhotoWritten) {
      ++written;
    } else if (status == kIdPhotoWritten) {
      status = result;
    }
    if (!next) break;
    // The thread uses both `job` and `next`, so it must end before either changes hands.
    started = nextStarted.get();
    // Held back until now so that the next photo's messages follow this one's and two threads
    // don't write to `err` together.
    err << nextErr.str();
    job = std::move(next);
  }
  out << "idphoto: " << written << " of " << options.photos.size() << " photos written into " << options.output << "\n";
  return status;
}

}  // namespace vesk::host
