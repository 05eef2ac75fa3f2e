/*
 * Chooses between the person network and GrabCut for the mask and records which one ran, so a
 * caller can report it.
 */
#include "vision/person_segmentation.h"

#include "vision/person_crops.h"
#include "vision/person_mask.h"
#include "vision/person_network.h"
#include "vision/silhouette.h"

namespace vesk::host::vision {

bool ParseSegmenterChoice(const std::string& text, SegmenterChoice& choice) {
  if (text == "auto") {
    choice = SegmenterChoice::kAuto;
  } else if (text == "network") {
    choice = SegmenterChoice::kNetwork;
  } else if (text == "grabcut") {
    choice = SegmenterChoice::kGrabCut;
  } else {
    return false;
  }
  return true;
}

bool SegmentPerson(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, SegmenterChoice choice,
                   PersonSegmentation& result, std::string& error) {
  result = PersonSegmentation{};
  if (choice != SegmenterChoice::kGrabCut) {
    std::string why;
    cv::Mat probability;
    if (PersonProbabilityOverFaces(bgr, faces, kSilhouetteWorkSide, probability, why)) {
      result.segmenter = "network";
      // Once the network has run, its answer stands: a failure while refining fails the call, even
      // on auto, without a turn to GrabCut.
      return RefineSilhouette(bgr, faces, probability, result.mask, error);
    }
    if (choice == SegmenterChoice::kNetwork) {
      error = "the person network cannot run: " + why;
      return false;
    }
    // Auto alone gets here, and the reason goes into the result, not `error`, because GrabCut may
    // still succeed.
    result.fallback = why;
  }
  result.segmenter = "grabcut";
  return ComputeGrabCutPersonMask(bgr, faces, result.mask, error);
}

}  // namespace vesk::host::vision
