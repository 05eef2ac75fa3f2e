/*
 * Turns two option strings into a callable that finds faces in a photo and then masks the person.
 * The strings are parsed once, when the callable is made, and it captures just the parsed values.
 * Each run clears the caller's analysis, detects faces, hands them to the callback and passes the
 * raw landmarks on to the segmentation.
 */
#include "runner/idphoto_vision.h"

#ifdef VESK_HOST_HAS_VISION
#include "vision/face_landmarks.h"
#include "vision/face_network.h"
#include "vision/person_segmentation.h"
#endif

namespace vesk::host {

PhotoAnalyzer MakeVisionAnalyzer(const std::string& segmenter, const std::string& landmarks) {
#ifdef VESK_HOST_HAS_VISION
  vision::SegmenterChoice choice = vision::SegmenterChoice::kAuto;
  vision::LandmarkModel model = vision::LandmarkModel::kDlib;
  if (!vision::ParseSegmenterChoice(segmenter, choice) || !vision::ParseLandmarkModel(landmarks, model)) return {};
  return [choice, model](const cv::Mat& bgr, PhotoAnalysis& analysis, std::string& error) {
    // The callback is the caller's input inside an output struct, so it is taken out before the
    // reset below wipes the rest.
    const auto facesFound = std::move(analysis.facesFound);
    analysis = PhotoAnalysis{};
    std::vector<vision::FaceLandmarks> found;
    vision::LandmarkModel ran = model;
    JobClock::time_point begin = JobClock::now();
    if (!vision::DetectFaceLandmarks(bgr, found, error, model, &ran)) return false;
    analysis.steps.push_back({"faces and landmarks", begin, JobClock::now()});
    analysis.landmarks = vision::LandmarkModelName(ran);
    std::string why;
    if (model == vision::LandmarkModel::kNetwork && ran != model && !vision::FaceNetworksAvailable(why)) {
      analysis.landmarks += " (the face networks are unavailable: " + why + ")";
    }
    // No face counts as success: the mask stays empty and the callback is not called on this path.
    if (found.empty()) return true;
    for (const auto& face : vision::ToHostFaces(found, bgr.size())) {
      analysis.faces.push_back({face.yaw, face.pitch, face.roll, face.faceID,
                                std::vector<float>(face.points.begin(), face.points.end())});
    }
    if (facesFound) facesFound(analysis.faces);
    vision::PersonSegmentation person;
    begin = JobClock::now();
    if (!vision::SegmentPerson(bgr, found, choice, person, error)) return false;
    analysis.steps.push_back({"person mask", begin, JobClock::now()});
    analysis.mask = person.mask;
    analysis.segmenter = person.segmenter;
    analysis.fallback = person.fallback;
    return true;
  };
#else
  (void)segmenter;
  (void)landmarks;
  return {};
#endif
}

}  // namespace vesk::host
