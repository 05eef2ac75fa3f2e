#pragma once

// The host's half of the idphoto job: what it finds in the photo while the engine starts.

#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/face_choice.h"
#include "runner/id_crop.h"
#include "runner/id_formats.h"
#include "runner/idphoto_exit.h"
#include "runner/idphoto_options.h"
#include "runner/idphoto_vision.h"
#include "runner/job_timings.h"

namespace vesk::host {

// What the job knows when the engine's picture is there.
struct IdPhotoState {
  cv::Mat photo;
  PhotoAnalysis analysis;
  FaceChoice choice;
  std::optional<PhotoFormat> format;
  std::optional<CropPlan> plan;
  int dpi = 300;
};

// What the host made of the photo: its lines for the user, whether the job goes on, and
// the faces the engine must hear (the chosen one, or none).
struct HostVerdict {
  int status = kIdPhotoWritten;
  std::string out, err;
  std::vector<HostFace> engineFaces;
};

// Whether two lists hold the same faces, point for point.
bool SameFaces(const std::vector<HostFace>& a, const std::vector<HostFace>& b);

// The host's answer to the engine's question about faces, given once: the chosen face as
// soon as it is known, or none when there is none or the host fails first.
class FaceAnswer {
 public:
  void Give(std::vector<HostFace> faces) {
    std::call_once(given_, [&] { promise_.set_value(std::move(faces)); });
  }
  const std::vector<HostFace>& Wait() const { return future_.get(); }

 private:
  std::once_flag given_;
  std::promise<std::vector<HostFace>> promise_;
  std::shared_future<std::vector<HostFace>> future_ = promise_.get_future().share();
};

// Finds the faces and the person, picks the face (and gives it to the engine at once, while
// the person is still being found), plans the crop and writes what the host found (the
// user's pictures and the engine's mask). Runs beside the engine and touches nothing of it.
HostVerdict ExaminePhoto(const IdPhotoOptions& options, const PhotoAnalyzer& analyzer, IdPhotoState& job,
                         const std::string& workMask, FaceAnswer& answer, JobTimings& timings);

}  // namespace vesk::host
