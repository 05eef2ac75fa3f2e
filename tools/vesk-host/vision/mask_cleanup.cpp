/*
 * Tidies a person mask by connected regions and runs a colour-based cut with a repeatable random
 * state. Both region functions label the mask, decide per label in a byte table and let one shared
 * painter write the result, either into a new image or on top of the mask itself.
 */
#include "vision/mask_cleanup.h"

#include <vector>

#include <opencv2/imgproc.hpp>

namespace vesk::host::vision {
namespace {

// Sets each pixel of `out` to 255 where `keep[label]` holds for its label, leaving the
// others as they were when `onlySet`, or clearing them otherwise.
void Paint(const cv::Mat& labels, const std::vector<uint8_t>& keep, cv::Mat& out, bool onlySet) {
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    uint8_t* o = out.ptr<uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) {
      if (keep[l[x]]) {
        o[x] = 255;
      } else if (!onlySet) {
        o[x] = 0;
      }
    }
  }
}

}  // namespace

cv::Mat KeepSeededRegions(const cv::Mat& person, const cv::Mat& seeds) {
  cv::Mat labels;
  const int count = cv::connectedComponents(person, labels, 8, CV_32S);
  std::vector<uint8_t> seeded(count, 0);
  for (int y = 0; y < labels.rows; ++y) {
    const int* l = labels.ptr<int>(y);
    const uint8_t* s = seeds.ptr<uint8_t>(y);
    for (int x = 0; x < labels.cols; ++x) {
      if (s[x]) seeded[l[x]] = 1;
    }
  }
  // A seed lying outside the person marks label 0; left set, it would paint the whole background
  // as person.
  seeded[0] = 0;  // the background label
  // The new image starts uninitialised, so Paint has to write the zeros too.
  cv::Mat kept(person.size(), CV_8UC1);
  Paint(labels, seeded, kept, false);
  return kept;
}

void FillEnclosedHoles(cv::Mat& person, double maxShare) {
  const double personArea = cv::countNonZero(person);
  const cv::Mat holes = person == 0;
  cv::Mat labels, stats, centroids;
  // Label 0 is the person here, so the loop below starts at 1. 4-connectivity pairs with the 8
  // used for the person: a diagonal line of person pixels closes a hole.
  const int count = cv::connectedComponentsWithStats(holes, labels, stats, centroids, 4, CV_32S);
  std::vector<uint8_t> fill(count, 0);
  for (int i = 1; i < count; ++i) {
    const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    const bool touchesBorder = x == 0 || y == 0 || x + w == person.cols || y + h == person.rows;
    // With a person of 4000 pixels and maxShare 0.25, a hole of 999 is filled and one of 1000
    // stays.
    fill[i] = !touchesBorder && stats.at<int>(i, cv::CC_STAT_AREA) < maxShare * personArea;
  }
  Paint(labels, fill, person, true);
}

void SeededGrabCut(const cv::Mat& bgr, cv::Mat& trimap, int iterations) {
  constexpr uint64_t kSeed = 0x5eed;
  cv::RNG& random = cv::theRNG();
  const uint64_t saved = random.state;
  random.state = kSeed;
  cv::Mat backgroundModel, personModel;
  try {
    cv::grabCut(bgr, trimap, cv::Rect(), backgroundModel, personModel, iterations, cv::GC_INIT_WITH_MASK);
  } catch (...) {
    // The generator is shared by the thread's other OpenCV calls, so its state must come back on
    // failure too.
    random.state = saved;
    throw;
  }
  random.state = saved;
}

}  // namespace vesk::host::vision
