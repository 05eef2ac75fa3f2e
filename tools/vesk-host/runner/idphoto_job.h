#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "runner/idphoto_exit.h"
#include "runner/idphoto_options.h"
#include "runner/idphoto_vision.h"

namespace vesk::host {

// The whole ID-photo job in one process, as an app would do it:
//   1. read the photo upright, scaled to fit options.maxSize, with its print resolution;
//   2. find its faces and the person (`analyzer`), keep the plausible faces and pick the
//      largest (or options.face), and plan the format's crop, refusing a photo without
//      room for it;
//   3. play an engine session on a working copy: the photo by file path, the chosen face
//      as the answer to the engine's face request, the person mask by
//      SetBackgroundMaskTexture, the retouch and background by SetRenderingParams, and the
//      save (always PNG, with the cut-out) by RequestFinalTexture, waiting a bounded
//      number of frames for each answer;
//   4. crop the engine's picture, make it opaque unless the cut-out is kept, encode it with
//      its DPI (a JPEG within options.maxKb), and write it with the print sheet, the
//      compliance report and the comparison.
// Outputs appear whole or not at all; on failure an existing output is left as it was.
// `out` gets a line per result, `err` one line per failure. Returns an IdPhotoExit code.
int RunIdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                  std::ostream& err);

// The same job in two halves, so that a batch can read the next photo and find its faces and
// person while the engine still works on this one. `analyzer` must outlive the job.
class IdPhotoJob {
 public:
  IdPhotoJob(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer);
  ~IdPhotoJob();  // waits for the examination of the photo
  IdPhotoJob(const IdPhotoJob&) = delete;
  IdPhotoJob& operator=(const IdPhotoJob&) = delete;

  // Steps 1 and the start of 2: checks the outputs, reads the photo and starts finding its
  // faces and person on a thread of its own. kIdPhotoWritten to go on, else the exit code,
  // its line on `err`.
  int Start(std::ostream& err);
  // Until the host has found what it looks for in the photo (after a successful Start).
  void WaitExamined() const;
  // The rest, on the thread that owns the engine: the session and the result.
  int Finish(std::ostream& out, std::ostream& err);
  // The steps' timings so far (--timings).
  std::string Timings() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vesk::host
