/*
 * Makes portraits with a known person mask and measures other masks against it. A hand-traced
 * outline is refined into an alpha for each photo, and Compose uses that alpha both to blend the
 * person over a background and as the truth handed on with the picture. The portrait and
 * background lists are built on first use and then shared by reference. A photo that cannot be
 * read is left out of its list, so callers must check the size before they index.
 */
#include "composites.h"

#include <algorithm>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "sample_photo.h"

namespace vesk::host::vision::test {
namespace {

// Outlines traced by hand on the photos, clockwise from the top of the head.
const std::vector<cv::Point> kAstronautOutline = {
    {230, 16},  {260, 20},  {280, 32},  {292, 50},  {300, 72},  {301, 85},  {297, 105}, {290, 117}, {277, 132},
    {268, 137}, {262, 150}, {257, 165}, {256, 175}, {270, 182}, {287, 197}, {297, 212}, {301, 225}, {302, 235},
    {312, 240}, {325, 245}, {335, 252}, {342, 265}, {347, 280}, {352, 290}, {356, 305}, {359, 320}, {361, 335},
    {363, 348}, {375, 345}, {399, 344}, {423, 348}, {445, 357}, {463, 368}, {478, 382}, {489, 400}, {495, 421},
    {498, 445}, {500, 458}, {511, 465}, {511, 511}, {41, 511},  {39, 500},  {38, 482},  {33, 463},  {27, 445},
    {23, 427},  {21, 403},  {24, 373},  {26, 342},  {29, 340},  {32, 325},  {37, 305},  {41, 290},  {47, 275},
    {57, 257},  {67, 245},  {82, 230},  {97, 219},  {107, 215}, {115, 205}, {112, 192}, {114, 186}, {122, 182},
    {130, 170}, {150, 157}, {180, 151}, {185, 150}, {184, 140}, {182, 131}, {177, 127}, {165, 115}, {157, 100},
    {154, 82},  {155, 65},  {167, 50},  {187, 35},  {202, 22}};

// Both outlines are in photo pixels and fit only a photo of the size they were traced on; this one
// runs down to y 599 and across to x 511.
const std::vector<cv::Point> kHopperOutline = {
    {243, 24},  {271, 22},  {287, 32},  {299, 41},  {315, 44},  {334, 57},  {349, 72},  {356, 85},  {365, 88},
    {370, 104}, {371, 135}, {370, 157}, {368, 172}, {373, 191}, {374, 210}, {371, 229}, {365, 247}, {362, 270},
    {359, 292}, {350, 311}, {331, 318}, {350, 339}, {387, 355}, {425, 364}, {462, 377}, {484, 386}, {500, 402},
    {509, 417}, {511, 430}, {511, 599}, {19, 599},  {22, 542},  {25, 492},  {28, 455},  {37, 417},  {47, 386},
    {62, 374},  {125, 358}, {162, 342}, {187, 330}, {200, 317}, {197, 314}, {187, 299}, {175, 280}, {169, 255},
    {165, 254}, {159, 235}, {154, 210}, {154, 185}, {159, 166}, {156, 157}, {149, 135}, {152, 101}, {159, 88},
    {174, 85},  {176, 72},  {187, 57},  {202, 44},  {218, 29}};

// Half the width of the band around the traced outline in which the edge is settled.
constexpr int kBand = 6;

// An unreadable file gives an empty picture rather than an error, which the callers test for. The
// colour flag yields three channels even for a grey file, as the blending needs.
cv::Mat Samples(const std::string& name) {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/" + name;
  return cv::imread(path, cv::IMREAD_COLOR);
}

// Splits the photo into sure person, sure background and an undecided band between them, and lets
// the watershed settle the band. The photo must be 8-bit BGR and the same size the outline was
// traced on.
cv::Mat AlphaFromOutline(const cv::Mat& photo, const std::vector<cv::Point>& outline) {
  cv::Mat traced(photo.size(), CV_8UC1, cv::Scalar(0));
  cv::fillPoly(traced, std::vector<std::vector<cv::Point>>{outline}, 255);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kBand + 1, 2 * kBand + 1));
  cv::Mat inner, outer;
  // Repeating the edge pixels keeps the person solid down to the bottom of the frame, where the
  // outline follows the picture's edge.
  cv::erode(traced, inner, kernel, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
  cv::dilate(traced, outer, kernel);
  cv::Mat markers(photo.size(), CV_32SC1, cv::Scalar(0));
  // Watershed reads 0 as undecided and grows the positive labels into it: 1 is background, 2 is
  // person.
  markers.setTo(1, outer == 0);
  markers.setTo(2, inner);
  cv::watershed(photo, markers);
  // Watershed lines (-1) lie between the two sides: count them as person on the inner half.
  cv::Mat person = markers == 2;
  // Watershed also sets the picture's outermost pixels to -1, so without this step the person
  // would lose the bottom row.
  person |= (markers == -1) & inner;
  cv::Mat alpha;
  // Softens only the edge: where the whole 3 x 3 window is 0 or 255 the value stays as it is.
  cv::GaussianBlur(person, alpha, cv::Size(3, 3), 0.7);
  return alpha;
}

// `picture` scaled to cover `size` and cropped to its centre.
cv::Mat Cover(const cv::Mat& picture, cv::Size size) {
  // The larger ratio leaves no gap. A 600 x 400 picture for a 512 x 512 portrait has ratios 0.85
  // and 1.28; 1.28 gives 768 x 512, and the crop then starts at x 128.
  const double s = std::max(static_cast<double>(size.width) / picture.cols, static_cast<double>(size.height) / picture.rows);
  cv::Mat scaled;
  cv::resize(picture, scaled, cv::Size(), s, s, s < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
  const cv::Rect crop((scaled.cols - size.width) / 2, (scaled.rows - size.height) / 2, size.width, size.height);
  return scaled(crop).clone();
}

}  // namespace

// The astronaut comes first when both photos load; if hers is missing, the officer moves to index
// 0.
const std::vector<Cutout>& Cutouts() {
  static const std::vector<Cutout> cutouts = [] {
    std::vector<Cutout> list;
    const cv::Mat astronaut = SamplePortrait();
    const cv::Mat hopper = Samples("grace_hopper.jpg");
    if (!astronaut.empty()) list.push_back({"astronaut", astronaut, AlphaFromOutline(astronaut, kAstronautOutline)});
    if (!hopper.empty()) list.push_back({"officer", hopper, AlphaFromOutline(hopper, kHopperOutline)});
    return list;
  }();
  return cutouts;
}

const std::vector<Background>& Backgrounds() {
  static const std::vector<Background> backgrounds = [] {
    std::vector<Background> list;
    for (const auto& [name, file] : {std::pair{"busy gravel", "gravel.png"}, std::pair{"cat fur", "chelsea.png"},
                                     std::pair{"orange saucer", "coffee.png"}, std::pair{"grey wall", "brick.png"}}) {
      const cv::Mat picture = Samples(file);
      if (!picture.empty()) list.push_back({name, picture});
    }
    cv::Mat studio(480, 480, CV_8UC3);
    // Whole-number division darkens the rows in small steps, from (200, 190, 170) at the top to
    // (141, 143, 131) in row 479. This background needs no file, so the list is never empty.
    for (int y = 0; y < studio.rows; ++y) studio.row(y).setTo(cv::Scalar(200 - y / 8, 190 - y / 10, 170 - y / 12));
    list.push_back({"studio gradient", studio});
    return list;
  }();
  return backgrounds;
}

Composite Compose(const Cutout& person, const Background& background) {
  const cv::Mat back = Cover(background.picture, person.photo.size());
  cv::Mat a, f, b, mixed;
  person.alpha.convertTo(a, CV_32F, 1.0 / 255.0);
  // The per-element product needs matching channels, so the single alpha is repeated for blue,
  // green and red.
  cv::cvtColor(a, a, cv::COLOR_GRAY2BGR);
  person.photo.convertTo(f, CV_32FC3);
  back.convertTo(b, CV_32FC3);
  // With alpha 51, or 0.2, a photo value of 200 over a background of 100 gives 40 + 80 = 120.
  mixed = f.mul(a) + b.mul(cv::Scalar::all(1.0) - a);
  // Copying a cv::Mat shares its pixels, so writing into this alpha would also change the
  // cut-out's.
  Composite c{person.name + " over " + background.name, {}, person.alpha};
  mixed.convertTo(c.picture, CV_8UC3);
  return c;
}

// Masks of 100 pixels each that share 80 score 80 / 120 = 0.67. The floor of 1 avoids a division
// by zero, and two empty masks score 0.
double MaskIoU(const cv::Mat& mask, const cv::Mat& truth) {
  const cv::Mat a = mask >= 128, b = truth >= 128;
  return static_cast<double>(cv::countNonZero(a & b)) / std::max(1, cv::countNonZero(a | b));
}

// Works on the soft values without a threshold: a quarter of the pixels off by 51 gives 12.75 /
// 255 = 0.05.
double MeanAlphaError(const cv::Mat& mask, const cv::Mat& truth) {
  cv::Mat difference;
  cv::absdiff(mask, truth, difference);
  return cv::mean(difference)[0] / 255.0;
}

double PersonShare(const cv::Mat& mask, const cv::Rect& region) {
  // Clipping keeps the crop inside the mask; the share is then of the clipped part, and a region
  // wholly outside gives 0.
  const cv::Rect r = region & cv::Rect(0, 0, mask.cols, mask.rows);
  return r.area() == 0 ? 0.0 : static_cast<double>(cv::countNonZero(mask(r) >= 128)) / r.area();
}

}  // namespace vesk::host::vision::test
