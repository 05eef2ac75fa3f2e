#pragma once

#include <iosfwd>

#include "runner/idphoto_job.h"

namespace vesk::host {

// Runs the job on each of options.photos, in one process with one `analyzer` (its models
// loaded once), writing FOLDER/<photo's name><options.batchType> (the folder is made when
// it does not exist, one level deep). A photo that fails is reported and the rest go on.
// Returns 0 when every photo was written, else the exit code of the first failure.
int RunIdPhotoBatch(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, std::ostream& out,
                    std::ostream& err);

}  // namespace vesk::host
