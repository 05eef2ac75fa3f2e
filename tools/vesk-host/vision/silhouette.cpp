#include "vision/silhouette.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "vision/face_frame.h"
#include "vision/guided_filter.h"
#include "vision/mask_cleanup.h"
#include "vision/silhouette_prior.h"

namespace vesk::host::vision {
namespace {

// The network counts as sure outside this band around one half.
constexpr float kSureBackground = 0.1f;
constexpr float kSurePerson = 0.9f;
// How far the colour model and the landmark prior may move an unsure probability.
constexpr float kColourWeight = 0.6f;
constexpr float kPriorWeight = 0.7f;
// The fringe beside the network's person: its width (a share of the photo's longer side),
// how sure of person its colour must be, and the probability it is then given.
constexpr float kReachShare = 0.045f;
constexpr float kDecisiveColour = 0.9f;
constexpr float kFringePerson = 0.75f;
// A patch the cut took in is dropped when its colour leans this far to background; the
// patches counted are at least this thick (a share of the photo's longer side).
constexpr float kForeignColour = 0.5f;
constexpr float kPatchShare = 0.006f;
// Colour histogram: levels per channel.
constexpr int kLevels = 16;
// Holes the person encloses up to this share of its area are filled (the collar ring,
// the gap between a bent arm and the body is larger and stays background).
constexpr double kHoleShare = 0.03;
constexpr double kEdgeEps = 1e-2;
// The graph cut keeps what the probability is this sure of.
constexpr float kCutSurePerson = 0.97f;
constexpr float kCutSureBackground = 0.03f;
// How far the cut may move the outline out past where the probability leans to person (a
// share of the photo's longer side, about six of the network's own pixels): its blur, not more.
constexpr float kCutReachShare = 0.025f;
// The cut's colour models (five Gaussians a side) need samples of both sides.
constexpr int kMinCutSamples = 64;

int Bin(const cv::Vec3b& c) {
  constexpr int shift = 8 - 4;  // 16 levels
  static_assert(kLevels == 1 << (8 - shift));
  return ((c[0] >> shift) * kLevels + (c[1] >> shift)) * kLevels + (c[2] >> shift);
}

// Probability of person by colour alone, learnt from the pixels the network is sure of.
// 0.5 (no opinion) where the picture offers too few sure pixels of either side.
cv::Mat ColourModel(const cv::Mat& bgr, const cv::Mat& probability, const cv::Mat& notBackground) {
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5));
  cv::Mat person, background;
  cv::erode(probability > kSurePerson, person, kernel);
  cv::erode(probability < kSureBackground, background, kernel);
  background &= ~notBackground;
  std::vector<float> fg(kLevels * kLevels * kLevels, 0.0f), bg(fg.size(), 0.0f);
  double nf = 0, nb = 0;
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* c = bgr.ptr<cv::Vec3b>(y);
    const uint8_t* p = person.ptr<uint8_t>(y);
    const uint8_t* b = background.ptr<uint8_t>(y);
    for (int x = 0; x < bgr.cols; ++x) {
      if (p[x]) fg[Bin(c[x])] += 1, nf += 1;
      if (b[x]) bg[Bin(c[x])] += 1, nb += 1;
    }
  }
  cv::Mat model(bgr.size(), CV_32FC1, cv::Scalar(0.5f));
  if (nf < 256 || nb < 256) return model;
  // Densities with a small floor, so an unseen colour leans on neither side.
  const float floorF = 1.0f / fg.size(), floorB = 1.0f / bg.size();
  std::vector<float> ratio(fg.size());
  for (size_t i = 0; i < fg.size(); ++i) {
    const float df = static_cast<float>(fg[i] / nf) + floorF * 0.05f;
    const float db = static_cast<float>(bg[i] / nb) + floorB * 0.05f;
    ratio[i] = df / (df + db);
  }
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* c = bgr.ptr<cv::Vec3b>(y);
    float* m = model.ptr<float>(y);
    for (int x = 0; x < bgr.cols; ++x) m[x] = ratio[Bin(c[x])];
  }
  return model;
}

// How far the network's coarse answer may be off, in pixels of a picture of `size`.
int Reach(cv::Size size) {
  return std::max(2, static_cast<int>(std::lround(kReachShare * std::max(size.width, size.height))));
}

// The network's answer is a blur at its own coarse size: just outside its person, even a
// sure "background" may be a thin part of the person or of what she holds (a white rim
// beside a dark helmet). The fringe is the patches there of a colour the sure person has
// and the background farther out lacks; only patches that end within the band count: one
// that runs on beyond it is a background object of that colour, not a fringe the network
// blurred away.
cv::Mat Fringe(const cv::Mat& bgr, const cv::Mat& p) {
  // Distance to the network's person: the band is within reach of it, the wider band
  // two pixels more, to see which patches run on beyond the band.
  cv::Mat distance;
  cv::distanceTransform(p < 0.5f, distance, cv::DIST_L2, cv::DIST_MASK_5);
  const float reach = static_cast<float>(Reach(p.size()));
  const cv::Mat beside = (distance > 0.0f) & (distance <= reach);
  const cv::Mat wider = (distance > 0.0f) & (distance <= reach + 2.0f);
  const cv::Mat colour = ColourModel(bgr, p, beside);
  // Opened first: single pixels of a person colour in a busy background bridge nothing.
  cv::Mat candidate;
  cv::morphologyEx((colour >= kDecisiveColour) & wider, candidate, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
  return candidate & ~KeepSeededRegions(candidate, candidate & ~beside);
}

// Moves `p` towards `witness` by up to `weight`, most where `p` is least sure.
void Consult(cv::Mat& p, const cv::Mat& witness, float weight) {
  for (int y = 0; y < p.rows; ++y) {
    float* v = p.ptr<float>(y);
    const float* w = witness.ptr<float>(y);
    for (int x = 0; x < p.cols; ++x) {
      const float unsure = 1.0f - std::abs(2.0f * v[x] - 1.0f);
      v[x] += weight * unsure * (w[x] - v[x]);
    }
  }
}

// Where the person surely is: each face's inner face and the chest below its chin.
cv::Mat Seeds(cv::Size size, const std::vector<FaceFrame>& frames) {
  cv::Mat seeds(size, CV_8UC1, cv::Scalar(0));
  for (const FaceFrame& f : frames) {
    cv::fillConvexPoly(seeds, f.core, 255);
    cv::rectangle(seeds, At(f.centreX - 0.2f * f.width, f.chinY), At(f.centreX + 0.2f * f.width, f.chinY + 0.8f * f.height),
                  255, cv::FILLED);
  }
  return seeds;
}

// The binary person: a graph cut on the photo's colours, seeded from the probability
// (sure where it is near 0 or 1, a first guess in between, the seeds surely person), so
// the outline moves onto the photo's edges wherever the probability left it unsure.
//
// The cut weighs colours only, not how far the probability leaned: beside a background of
// the person's colours (a flag's white and red stripes beside a dark suit and white
// collar) it would follow the stripes' edges or the photo's frame, where an outline costs
// nothing, well past the probability's own outline. So the outline may move out by the
// network's blur and no farther.
cv::Mat CutAlongEdges(const cv::Mat& bgr, const cv::Mat& p, const cv::Mat& seeds) {
  cv::Mat trimap(bgr.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
  trimap.setTo(cv::GC_PR_FGD, p >= 0.5f);
  trimap.setTo(cv::GC_FGD, p >= kCutSurePerson);
  trimap.setTo(cv::GC_BGD, p <= kCutSureBackground);
  cv::Mat outside;
  cv::distanceTransform(p < 0.5f, outside, cv::DIST_L2, cv::DIST_MASK_5);
  trimap.setTo(cv::GC_BGD, outside > kCutReachShare * std::max(p.cols, p.rows));
  trimap.setTo(cv::GC_FGD, seeds);
  const int unsure = cv::countNonZero(trimap == cv::GC_PR_BGD) + cv::countNonZero(trimap == cv::GC_PR_FGD);
  const int person = cv::countNonZero((trimap & 1) != 0);
  if (unsure > 0 && person >= kMinCutSamples && static_cast<int>(trimap.total()) - person >= kMinCutSamples) {
    SeededGrabCut(bgr, trimap, 1);
  }
  return ((trimap & 1) != 0) | seeds;  // GC_FGD and GC_PR_FGD are odd
}

// The cut follows colours: a patch of background beside the person in a colour the person
// also wears (a red stripe of a flag beside an orange sleeve) can join her. Such a patch is
// dropped whole where `doubtful` says three witnesses agree: the network was unsure of it,
// its colour leans to background, and the landmarks place no head or shoulders there.
// Only solid patches on the outline go (an opening takes off thin seams), so the outline
// is otherwise left where the cut put it.
void DropForeignPatches(cv::Mat& person, const cv::Mat& doubtful) {
  const cv::Mat foreign = person & doubtful;
  const int radius = std::max(1, static_cast<int>(std::lround(kPatchShare * std::max(person.cols, person.rows))));
  cv::Mat solid;
  cv::morphologyEx(foreign, solid, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1)));
  cv::Mat outside;
  // Beyond the photo's frame counts as outside: a patch running off the edge is on the outline.
  cv::dilate(person == 0, outside, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * radius + 3, 2 * radius + 3)),
             cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
  person &= ~KeepSeededRegions(solid, outside);
}

}  // namespace

bool RefineSilhouette(const cv::Mat& bgr, const std::vector<FaceLandmarks>& faces, const cv::Mat& probability,
                      cv::Mat& mask, std::string& error) {
  mask.release();
  if (bgr.empty() || bgr.type() != CV_8UC3 || bgr.cols < 16 || bgr.rows < 16) {
    error = "person mask needs an 8-bit colour picture of at least 16 x 16 pixels";
    return false;
  }
  if (faces.empty()) {
    error = "person mask: no face to find the person by";
    return false;
  }
  if (probability.empty() || probability.type() != CV_32FC1) {
    error = "person mask: no network output";
    return false;
  }
  try {
    const float scale = std::min(1.0f, static_cast<float>(kSilhouetteWorkSide) / std::max(bgr.cols, bgr.rows));
    cv::Mat work = bgr;
    if (scale < 1.0f) cv::resize(bgr, work, cv::Size(), scale, scale, cv::INTER_AREA);
    std::vector<FaceFrame> frames;
    for (const FaceLandmarks& face : faces) frames.push_back(MeasureFace(face, scale));

    cv::Mat p;
    cv::resize(probability, p, work.size(), 0, 0, cv::INTER_LINEAR);
    cv::min(cv::max(p, 0.0f), 1.0f, p);
    // The fringe the network blurred away is probably person, and it does not teach the
    // colour model what background looks like.
    const cv::Mat fringe = Fringe(work, p);
    const cv::Mat network = p.clone();
    const cv::Mat colour = ColourModel(work, p, fringe);
    Consult(p, colour, kColourWeight);
    p.setTo(kFringePerson, fringe & (p < kFringePerson));
    const cv::Mat prior = LandmarkPrior(work.size(), frames);
    Consult(p, prior, kPriorWeight);

    const cv::Mat seeds = Seeds(work.size(), frames);
    cv::Mat person = CutAlongEdges(work, p, seeds);
    DropForeignPatches(person, (network < kCutSurePerson) & (colour < kForeignColour) & (prior < 1.0f));
    person = KeepSeededRegions(person, seeds);
    FillEnclosedHoles(person, kHoleShare);

    // The outline's softness, brought to full size along the full-size photo's edges.
    mask = UpsampleMaskToPhoto(bgr, work, person, 1.0, 1, kEdgeEps, false);
    return true;
  } catch (const cv::Exception& e) {
    mask.release();
    error = std::string("person mask failed: ") + e.what();
    return false;
  }
}

}  // namespace vesk::host::vision
