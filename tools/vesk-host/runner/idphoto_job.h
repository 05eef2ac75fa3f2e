#pragma once

#include <iosfwd>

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

}  // namespace vesk::host
