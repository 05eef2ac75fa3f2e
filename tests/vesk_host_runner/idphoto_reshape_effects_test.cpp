// Each reshaping setting does what its name says: the saved ID photo of the sample
// portrait, with one setting at +1 and at -1, goes through the reference host's landmark
// detector again. The feature the setting names changes with the named sign by at least
// 3 % of itself, and every feature the setting does not name moves less than a third of
// what the named one moved. Each row writes its measured line to
// $VESK_TEST_OUTPUT/reshape_effects/ (README: Face reshaping).
//
// How positions are measured. One detection of one picture is only good to about a pixel
// (the detector's grid and pyramid steps), which at the sample's size is about 1.3 % of
// the pupil distance: as large as the smaller effects, and larger than a third of them.
// So the portrait is edited at twice its size, and every picture is detected several
// times, each time the face's surroundings moved by a fraction of a pixel and scaled by a
// few per cent; the landmarks, mapped back, are averaged. The errors of the single
// detections differ, the face does not. DetectorNoise measures what is left: the same
// picture through two different sets of such detections.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "runner/idphoto_job.h"
#include "vision/face_landmarks.h"

namespace vesk::host {
namespace {

namespace fs = std::filesystem;
using Points = vision::Landmarks106;  // picture pixels, y down

cv::Point2f Mid(cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; }
float Dist(cv::Point2f a, cv::Point2f b) { return float(cv::norm(a - b)); }
cv::Point2f Mean(const Points& L, int first, int last) {
  cv::Point2f s{0, 0};
  for (int i = first; i <= last; ++i) s += L[size_t(i)];
  return s * (1.0f / float(last - first + 1));
}
cv::Point2f LeftBrow(const Points& L) { return Mean(L, 33, 37); }
cv::Point2f RightBrow(const Points& L) { return Mean(L, 38, 42); }

// What one picture gives: its averaged landmarks and the height of the hairline.
struct Measured {
  Points L;
  // The forehead's height in pixels: from the brows up to the edge between skin and hair
  // (the 106 landmarks have no hairline, so it is read on the picture).
  float forehead = 0;
};

// A measured feature: sizes change relative to themselves, positions relative to the
// pupil distance.
struct Feature {
  const char* name;
  bool isSize;
  std::function<float(const Measured&)> measure;
};

// How far apart a and b are along the pupil line (spacings, which heights do not change).
float Across(const Points& L, cv::Point2f a, cv::Point2f b) {
  const cv::Point2f line = L[77] - L[74];
  return std::abs((b - a).dot(line)) / float(cv::norm(line));
}

float EyeTilt(const Points& L) {
  // Outer corners above the inner ones (y down: a positive value).
  const float mx = 0.5f * (L[52].x + L[61].x);
  const auto tilt = [&](int a, int b) {
    const bool aOuter = std::abs(L[size_t(a)].x - mx) > std::abs(L[size_t(b)].x - mx);
    return aOuter ? L[size_t(b)].y - L[size_t(a)].y : L[size_t(a)].y - L[size_t(b)].y;
  };
  return 0.5f * (tilt(52, 55) + tilt(58, 61));
}

const std::vector<Feature>& Features() {
  using M = const Measured&;
  static const std::vector<Feature> features = {
      {"lower face width", true, [](M m) { return Dist(m.L[8], m.L[24]); }},
      {"face width", true, [](M m) { return Dist(m.L[2], m.L[30]); }},
      {"jaw width", true, [](M m) { return Dist(m.L[6], m.L[26]); }},
      {"chin length", true, [](M m) { return m.L[16].y - Mid(m.L[84], m.L[90]).y; }},
      {"forehead height", true, [](M m) { return m.forehead; }},
      {"eye width", true, [](M m) { return 0.5f * (Dist(m.L[52], m.L[55]) + Dist(m.L[58], m.L[61])); }},
      {"eye opening", true, [](M m) { return 0.5f * (Dist(m.L[72], m.L[73]) + Dist(m.L[75], m.L[76])); }},
      {"eye distance", true, [](M m) { return Across(m.L, Mid(m.L[52], m.L[55]), Mid(m.L[58], m.L[61])); }},
      {"eye tilt", false, [](M m) { return EyeTilt(m.L); }},
      {"eye height", false, [](M m) { return m.L[49].y - Mid(Mid(m.L[52], m.L[55]), Mid(m.L[58], m.L[61])).y; }},
      {"nose width", true, [](M m) { return Dist(m.L[47], m.L[51]); }},
      {"nose length", true, [](M m) { return m.L[49].y - m.L[43].y; }},
      {"mouth width", true, [](M m) { return Dist(m.L[84], m.L[90]); }},
      {"lip thickness", true, [](M m) { return m.L[93].y - m.L[87].y; }},
      {"mouth corners", false, [](M m) { return Mid(m.L[87], m.L[93]).y - Mid(m.L[84], m.L[90]).y; }},
      {"mouth height", false, [](M m) { return m.L[16].y - Mid(m.L[87], m.L[93]).y; }},
      {"brow height", false,
       [](M m) { return Mid(m.L[52], m.L[58]).y - Mid(LeftBrow(m.L), RightBrow(m.L)).y; }},
      {"brow distance", true, [](M m) { return Across(m.L, LeftBrow(m.L), RightBrow(m.L)); }},
  };
  return features;
}

const Feature& FeatureNamed(std::string_view name) {
  return *std::find_if(Features().begin(), Features().end(), [&](const Feature& f) { return name == f.name; });
}

// What the named feature must change by at a full setting (a fraction of the feature),
// and how much less every unrelated feature must move (both in pupil distances).
constexpr float kVisibleChange = 0.03f;
constexpr float kUnrelatedShare = 1.0f / 3.0f;

// The edge between skin and the hair above the forehead, found on the picture between the
// brows: the row (sub-pixel, y down) where brightness rises most steeply towards the
// forehead, in a band half a pupil distance wide, searched from the brows up to one pupil
// distance above them.
float HairlineY(const cv::Mat& grey, const Points& L) {
  const float D = Dist(L[74], L[77]);
  const cv::Point2f brows = Mid(LeftBrow(L), RightBrow(L));
  const int x0 = std::max(0, int(brows.x - 0.25f * D)), x1 = std::min(grey.cols, int(brows.x + 0.25f * D));
  const int top = std::max(1, int(brows.y - 1.0f * D)), bottom = std::min(grey.rows - 1, int(brows.y - 0.15f * D));
  if (x1 <= x0 || bottom <= top + 4) return brows.y;
  cv::Mat band;
  cv::reduce(grey(cv::Range(top - 1, bottom + 1), cv::Range(x0, x1)), band, 1, cv::REDUCE_AVG, CV_32F);
  cv::GaussianBlur(band, band, {1, 0}, 1, 2.0);
  int best = 1;
  float bestSlope = -1e9f;
  for (int i = 1; i + 1 < band.rows; ++i) {
    const float slope = band.at<float>(i + 1) - band.at<float>(i - 1);
    if (slope > bestSlope) bestSlope = slope, best = i;
  }
  // A parabola through the steepest slope and its neighbours places the edge between rows.
  const auto slope = [&](int i) {
    return i >= 1 && i + 1 < band.rows ? band.at<float>(i + 1) - band.at<float>(i - 1) : bestSlope;
  };
  const float a = slope(best - 1), b = slope(best), c = slope(best + 1);
  const float offset = std::abs(a - 2 * b + c) > 1e-6f ? 0.5f * (a - c) / (a - 2 * b + c) : 0.0f;
  return float(top - 1 + best) + std::clamp(offset, -0.5f, 0.5f);
}

float Forehead(const cv::Mat& picture, const Points& L) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  return Mid(LeftBrow(L), RightBrow(L)).y - HairlineY(grey, L);
}

// One detection of a crop scaled by `scale` and moved by `shift` pixels.
struct View {
  float scale;
  cv::Point2f shift;
};
// `count` views, scales spread over 0.94 ... 1.06 and shifts over the pixel (a Halton
// pattern from `start`), so two sets with different starts share no view.
std::vector<View> Views(int count, int start) {
  const auto halton = [](int i, int base) {
    float f = 1, r = 0;
    for (; i > 0; i /= base) f /= float(base), r += f * float(i % base);
    return r;
  };
  std::vector<View> views;
  for (int k = 0; k < count; ++k) {
    const int i = start + k;
    views.push_back({0.94f + 0.12f * halton(i, 5), {halton(i, 2), halton(i, 3)}});
  }
  return views;
}
constexpr int kViewCount = 12;
const std::vector<View> kViews = Views(kViewCount, 0);
const std::vector<View> kOtherViews = Views(kViewCount, kViewCount);

// The detector that measures: the host's default, or VESK_LANDMARK_MODEL ("dlib",
// "network") to check the rules with the other one.
vision::LandmarkModel MeasuringModel() {
  vision::LandmarkModel model = vision::LandmarkModel::kDlib;
  if (const char* name = std::getenv("VESK_LANDMARK_MODEL")) vision::ParseLandmarkModel(name, model);
  return model;
}

// The faces of `picture` found nearest to `near` (the detector also sees faces in the
// suit's folds), in picture pixels.
std::optional<Points> DetectNear(const cv::Mat& picture, cv::Point2f near) {
  std::vector<vision::FaceLandmarks> faces;
  std::string error;
  if (!vision::DetectFaceLandmarks(picture, faces, error, MeasuringModel()) || faces.empty()) return std::nullopt;
  const auto distance = [&](const vision::FaceLandmarks& f) { return Dist(Mid(f.points[74], f.points[77]), near); };
  return std::min_element(faces.begin(), faces.end(),
                          [&](const auto& a, const auto& b) { return distance(a) < distance(b); })
      ->points;
}

// The landmarks of the face around `face` (an earlier detection), averaged over `views`
// of a crop around it, and the forehead's height.
std::optional<Measured> Measure(const cv::Mat& picture, const Points& face, const std::vector<View>& views) {
  cv::Rect box = cv::boundingRect(std::vector<cv::Point2f>(face.begin(), face.end()));
  box = cv::Rect(box.x - box.width, box.y - box.height, 3 * box.width, 3 * box.height) &
        cv::Rect(0, 0, picture.cols, picture.rows);
  const cv::Mat crop = picture(box);
  const cv::Point2f origin(float(box.x), float(box.y));
  const cv::Point2f eyes = Mid(face[74], face[77]) - origin;
  Measured m;
  for (auto& p : m.L) p = {0, 0};
  for (const View& v : views) {
    const cv::Matx23f to(v.scale, 0, v.shift.x, 0, v.scale, v.shift.y);
    cv::Mat moved;
    cv::warpAffine(crop, moved, to, crop.size(), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
    const auto found = DetectNear(moved, eyes * v.scale + v.shift);
    if (!found) return std::nullopt;
    for (size_t i = 0; i < m.L.size(); ++i) m.L[i] += ((*found)[i] - v.shift) * (1.0f / v.scale) + origin;
  }
  for (auto& p : m.L) p *= 1.0f / float(views.size());
  m.forehead = Forehead(picture, m.L);
  return m;
}

// Where each of the plain picture's landmarks `at` went in `warped`: the patch around it
// found again by normalised cross-correlation within 0.15 pupil distances (more than any
// setting moves a point; a wider search lets a lip's edge be taken for the other lip's),
// placed between pixels by a parabola through the peak. Small patches bend least with the
// warp but can lock onto a look-alike; large ones do not jump but bend: each point takes
// the median of patches 0.12, 0.16 and 0.2 pupil distances wide, per axis. A point whose
// search runs off the picture keeps its place.
Points Track(const cv::Mat& plain, const cv::Mat& warped, const Points& at) {
  const float D = Dist(at[74], at[77]);
  const int reach = std::max(4, int(0.15f * D));
  cv::Mat from, to;
  cv::cvtColor(plain, from, cv::COLOR_BGR2GRAY);
  cv::cvtColor(warped, to, cv::COLOR_BGR2GRAY);
  from.convertTo(from, CV_32F);
  to.convertTo(to, CV_32F);
  const cv::Rect picture(0, 0, from.cols, from.rows);
  const auto between = [](float a, float b, float c) {
    return std::abs(a - 2 * b + c) > 1e-6f ? std::clamp(0.5f * (a - c) / (a - 2 * b + c), -0.5f, 0.5f) : 0.0f;
  };
  const auto median = [](float a, float b, float c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
  Points tracked = at;
  for (size_t i = 0; i < at.size(); ++i) {
    const cv::Point c(int(std::lround(at[i].x)), int(std::lround(at[i].y)));
    std::vector<cv::Point2f> shifts;
    for (float width : {0.06f, 0.08f, 0.1f}) {
      const int half = std::max(4, int(width * D));
      const cv::Rect patch(c.x - half, c.y - half, 2 * half + 1, 2 * half + 1);
      const cv::Rect search(patch.x - reach, patch.y - reach, patch.width + 2 * reach, patch.height + 2 * reach);
      if ((search & picture) != search) break;
      cv::Mat score;
      cv::matchTemplate(to(search), from(patch), score, cv::TM_CCOEFF_NORMED);
      cv::Point best;
      cv::minMaxLoc(score, nullptr, nullptr, nullptr, &best);
      const auto peak = [&](int dx, int dy) {
        const cv::Point p = best + cv::Point(dx, dy);
        return p.x >= 0 && p.y >= 0 && p.x < score.cols && p.y < score.rows ? score.at<float>(p) : score.at<float>(best);
      };
      shifts.emplace_back(float(best.x - reach) + between(peak(-1, 0), peak(0, 0), peak(1, 0)),
                          float(best.y - reach) + between(peak(0, -1), peak(0, 0), peak(0, 1)));
    }
    if (shifts.size() < 3) continue;
    tracked[i] = at[i] + cv::Point2f(median(shifts[0].x, shifts[1].x, shifts[2].x),
                                     median(shifts[0].y, shifts[1].y, shifts[2].y));
  }
  return tracked;
}

// The sample portrait at twice its size in `dir`, its first detection, and the host.
struct Portrait {
  fs::path dir;
  std::string photo;
  Points face;
  PhotoAnalyzer analyzer;

  // The saved ID photo with `reshape` (a PNG: no compression noise), or nothing.
  std::optional<cv::Mat> Edit(const std::string& name, std::vector<std::pair<std::string, float>> reshape) const {
    IdPhotoOptions options;
    options.photo = photo;
    options.output = (dir / (name + ".png")).string();
    options.backgroundMode = 0;
    options.retouch.clear();
    options.reshape = std::move(reshape);
    std::ostringstream out, err;
    if (RunIdPhotoJob(options, analyzer, out, err) != kIdPhotoWritten) return std::nullopt;
    cv::Mat picture = cv::imread(options.output, cv::IMREAD_COLOR);
    if (picture.empty()) return std::nullopt;
    return picture;
  }
};

// Fills `p`, or says why the test cannot run (a skip) in `why`.
bool MakePortrait(const std::string& tag, Portrait& p, std::string& why) {
  const std::string sample = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  if (!fs::exists(sample)) return why = "sample portrait unavailable: run scripts/fetch_sample.sh", false;
  p.analyzer = MakeVisionAnalyzer();
  if (!p.analyzer) return why = "this build has no face detection", false;
  p.dir = fs::temp_directory_path() / ("vesk_reshape_effects_" + std::to_string(::getpid()) + "_" + tag);
  fs::create_directories(p.dir);
  p.photo = (p.dir / "portrait.png").string();
  cv::Mat large;
  cv::resize(cv::imread(sample, cv::IMREAD_COLOR), large, {}, 2, 2, cv::INTER_CUBIC);
  const auto face = cv::imwrite(p.photo, large) ? DetectNear(large, {0, 0}) : std::nullopt;
  if (!face) return why = "no face found on the sample portrait", false;
  p.face = *face;
  return true;
}

// The same picture measured through two different sets of views: what is left of the
// detector's noise after averaging, per feature, in pupil distances. It must stay well
// under the smallest movement the rows below tell apart (a third of 3 % of a feature).
TEST(IdPhotoReshapeMeasurement, DetectorNoise) {
  Portrait p;
  std::string why;
  if (!MakePortrait("noise", p, why)) GTEST_SKIP() << why;
  const auto plain = p.Edit("plain", {});
  ASSERT_TRUE(plain);
  const auto a = Measure(*plain, p.face, kViews), b = Measure(*plain, p.face, kOtherViews);
  ASSERT_TRUE(a && b);
  const float D = Dist(a->L[74], a->L[77]);
  float worst = 0;
  std::string worstName, line = "noise (pupil distances):";
  for (const Feature& f : Features()) {
    const float n = std::abs(f.measure(*a) - f.measure(*b)) / D;
    char part[64];
    std::snprintf(part, sizeof part, " %s %.4f,", f.name, n);
    line += part;
    if (n > worst) worst = n, worstName = f.name;
  }
  std::cout << line << "\n";
  // One detection against another, for comparison.
  const auto one = Measure(*plain, p.face, {kViews[0]}), another = Measure(*plain, p.face, {kOtherViews[0]});
  ASSERT_TRUE(one && another);
  float single = 0;
  for (const Feature& f : Features()) single = std::max(single, std::abs(f.measure(*one) - f.measure(*another)) / D);
  std::cout << "largest noise: averaged " << worst << " (" << worstName << "), single detections " << single << "\n";
  EXPECT_LT(worst, 0.006f) << worstName;
  fs::remove_all(p.dir);
}

struct Row {
  const char* setting;
  const char* feature;
  int sign;  // of the change at +1
  // Features the setting moves by design besides the named one, and why.
  std::set<std::string> alsoChanges;
  const char* why;
};

class IdPhotoReshapeEffects : public testing::TestWithParam<Row> {};

TEST_P(IdPhotoReshapeEffects, TheNamedFeatureChangesAloneWithTheNamedSign) {
  const Row& r = GetParam();
  Portrait p;
  std::string why;
  if (!MakePortrait(r.setting, p, why)) GTEST_SKIP() << why;
  const auto plainPicture = p.Edit("plain", {});
  ASSERT_TRUE(plainPicture);
  const auto plain = Measure(*plainPicture, p.face, kViews);
  ASSERT_TRUE(plain);
  const float D = Dist(plain->L[74], plain->L[77]);
  const Feature& named = FeatureNamed(r.feature);

  // The named change relative to the feature, on the detector's landmarks and on the
  // tracked ones (see Track); movements in pupil distances.
  float at[2] = {0, 0}, moved[2] = {0, 0}, other[2] = {0, 0}, detectorOther = 0, trackedOther = 0;
  std::string otherName[2];
  for (int s = 0; s < 2; ++s) {
    const float v = s == 0 ? 1.0f : -1.0f;
    const auto picture = p.Edit(std::to_string(int(v)), {{r.setting, v}});
    ASSERT_TRUE(picture);
    const auto m = Measure(*picture, p.face, kViews);
    ASSERT_TRUE(m) << "no face found again at " << v;
    Measured t;
    t.L = Track(*plainPicture, *picture, plain->L);
    t.forehead = Forehead(*picture, t.L);
    const float change = named.measure(*m) - named.measure(*plain);
    at[s] = named.isSize ? change / named.measure(*plain) : change / D;
    EXPECT_GE(at[s] * float(r.sign) * v, kVisibleChange) << r.feature << " at " << v << " changes by " << at[s];
    const float tracked = named.measure(t) - named.measure(*plain);
    EXPECT_GE((named.isSize ? tracked / named.measure(*plain) : tracked / D) * float(r.sign) * v, kVisibleChange)
        << r.feature << " tracked at " << v << " changes by " << tracked / D << " pupil distances";
    // A movement is what both measurements see: each has its own kind of error (the
    // detector's shape model pulls neighbouring features along, a tracked patch bends
    // with the warp), which shows in one of them only, while a real movement shows in both.
    const auto movement = [&](const Feature& f) {
      return std::min(std::abs(f.measure(*m) - f.measure(*plain)), std::abs(f.measure(t) - f.measure(*plain))) / D;
    };
    moved[s] = std::abs(change) / D;
    for (const Feature& f : Features()) {
      if (&f == &named || r.alsoChanges.count(f.name)) continue;
      const float c = movement(f);
      if (c > other[s]) other[s] = c, otherName[s] = f.name;
      detectorOther = std::max(detectorOther, std::abs(f.measure(*m) - f.measure(*plain)) / D);
      trackedOther = std::max(trackedOther, std::abs(f.measure(t) - f.measure(*plain)) / D);
    }
    EXPECT_LT(other[s], kUnrelatedShare * moved[s])
        << otherName[s] << " moves " << other[s] << " pupil distances at " << v << ", " << r.feature << " "
        << moved[s];
  }

  const int worse = other[1] / std::max(moved[1], 1e-6f) > other[0] / std::max(moved[0], 1e-6f) ? 1 : 0;
  char line[320];
  std::snprintf(line, sizeof line, "| %s | %s | %+.1f %% | %+.1f %% | %.3f / %.3f | %.3f / %.3f (%s) | %.3f / %.3f |\n",
                r.setting, r.feature, 100 * at[0], 100 * at[1], moved[0], moved[1], other[0], other[1],
                otherName[worse].c_str(), detectorOther, trackedOther);
  std::cout << line;
  if (const char* out = std::getenv("VESK_TEST_OUTPUT")) {
    fs::create_directories(fs::path(out) / "reshape_effects");
    std::ofstream(fs::path(out) / "reshape_effects" / (std::string(r.setting) + ".md")) << line;
  }
  fs::remove_all(p.dir);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, IdPhotoReshapeEffects,
    testing::Values(
        Row{"xiaolian", "lower face width", -1, {"jaw width", "face width", "chin length", "mouth height"},
            "the whole lower face is drawn in and up"},
        Row{"liankuan", "face width", 1, {"lower face width", "jaw width"}, "the contour moves as one"},
        Row{"shouxiae", "jaw width", -1, {"lower face width"}, "the jaw points lie on the lower contour"},
        Row{"dianxiaba", "chin length", 1, {"mouth height"}, "the chin tip is also the mouth's reference"},
        Row{"fajixian", "forehead height", 1, {}, ""},
        Row{"yandaxiao", "eye width", 1, {"eye opening"}, "a bigger eye is wider and taller"},
        Row{"yangaodu", "eye opening", 1, {}, ""},
        Row{"yanjianju", "eye distance", 1, {}, ""},
        Row{"yanxuanzuhan", "eye tilt", 1, {}, ""},
        Row{"yangaodi", "eye height", 1, {"brow height"}, "brow height is measured from the eyes"},
        Row{"shoubiyi", "nose width", -1, {}, ""},
        Row{"changbi", "nose length", 1, {"eye height"}, "eye height is measured to the nose tip"},
        Row{"zuidaxiao", "mouth width", 1, {"lip thickness"}, "a bigger mouth is wider and fuller"},
        Row{"zuikuan", "mouth width", 1, {}, ""},
        Row{"chunhoubao", "lip thickness", 1, {"mouth height", "mouth corners"},
            "both measured from the lips' middle, which thicker lips move"},
        Row{"yangzuijiao", "mouth corners", 1, {"chin length"}, "chin length is measured from the corners"},
        Row{"zuigaodi", "mouth height", 1, {"chin length"}, "chin length is measured from the mouth"},
        Row{"meigaodu", "brow height", 1, {"forehead height"}, "the forehead is measured from the brows"},
        Row{"meijianju", "brow distance", 1, {}, ""}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.setting); });

}  // namespace
}  // namespace vesk::host
