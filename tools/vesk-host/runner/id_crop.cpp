/*
 * Works out how to turn, scale and shift a photo so that the head meets a photo format, and then
 * does it. PlanCrop has MeasureHead find crown, chin, eye line and mid line in the levelled photo,
 * builds one affine transform from them, and maps the result's corners back to see where the crop
 * leaves the photo. ApplyCrop later carries out the finished plan on a picture. Coordinates are in
 * pixels with y growing downwards, and the face must have its 106 landmarks, since they are
 * indexed unchecked.
 */
#include "runner/id_crop.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "runner/face_choice.h"
#include "runner/number_text.h"

namespace vesk::host {
namespace {

// Mask values from 128 up count as person, 127 and below as background.
constexpr uint8_t kPerson = 128;

std::string Mm(double mm) { return Decimal(mm, 1) + " mm"; }

// The turn that levels the eyes, about their middle (the identity when not levelling).
cv::Mat LevelTurn(const std::vector<cv::Point2f>& face, bool level) {
  const cv::Point2f middle = (face[74] + face[77]) * 0.5f;
  // The angle goes in with its own sign: getRotationMatrix2D turns counter-clockwise for positive
  // angles, while a positive eye line is tilted clockwise, so the turn cancels the tilt.
  return cv::getRotationMatrix2D(middle, level ? EyeLineDegrees(face) : 0.0, 1.0);
}

// The share of person pixels along one edge of the mask, between `from` and `to` (pixels
// along that edge).
double PersonAtEdge(const cv::Mat& mask, char edge, int from, int to) {
  const bool row = edge == 't' || edge == 'b';
  const int length = row ? mask.cols : mask.rows;
  // The crop's span may reach past the photo, so it is cut to the edge's length. A span wholly
  // outside becomes empty and returns 0 instead of dividing by zero.
  from = std::clamp(from, 0, length);
  to = std::clamp(to, 0, length);
  if (to <= from) return 0;
  int person = 0;
  for (int i = from; i < to; ++i) {
    const uint8_t v = edge == 't'   ? mask.at<uint8_t>(0, i)
                      : edge == 'b' ? mask.at<uint8_t>(mask.rows - 1, i)
                      : edge == 'l' ? mask.at<uint8_t>(i, 0)
                                    : mask.at<uint8_t>(i, mask.cols - 1);
    person += v >= kPerson;
  }
  return static_cast<double>(person) / (to - from);
}

}  // namespace

bool MeasureHead(const std::vector<cv::Point2f>& face, const cv::Mat& mask, bool level, HeadMeasure& head,
                 std::string& error) {
  const cv::Mat turn = LevelTurn(face, level);
  cv::Mat upright = mask;
  if (level) cv::warpAffine(mask, upright, turn, mask.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
  std::vector<cv::Point2f> p(face.size());
  for (size_t i = 0; i < face.size(); ++i) p[i] = TransformPoint(turn, face[i]);

  head = HeadMeasure{};
  head.rollDegrees = EyeLineDegrees(face);
  head.eyeY = (p[74].y + p[77].y) * 0.5;
  // The mean of two middles: pupils at 100 and 200 give 150, nose points at 152 and 156 give 154,
  // so the mid line is 152.
  head.midX = ((p[74].x + p[77].x) * 0.5 + (p[43].x + p[46].x) * 0.5) * 0.5;
  head.chinY = p[0].y;
  // The lowest contour point counts, whichever it is, since the turn or the shape of the jaw may
  // make it another than landmark 16.
  for (int i = 0; i <= 32; ++i) head.chinY = std::max<double>(head.chinY, p[static_cast<size_t>(i)].y);

  // The crown: over the columns between the pupils, the highest person pixel that is
  // joined to the brows by person pixels straight below it.
  const int browY = static_cast<int>(std::lround(std::min(p[35].y, p[40].y)));
  const int left = std::clamp(static_cast<int>(std::min(p[74].x, p[77].x)), 0, mask.cols - 1);
  const int right = std::clamp(static_cast<int>(std::max(p[74].x, p[77].x)), 0, mask.cols - 1);
  // Keeps the row read below inside the mask. The columns were already clamped to it.
  if (browY <= 0 || browY >= mask.rows) {
    error = "the brows are outside the photo, so the head cannot be measured";
    return false;
  }
  int crown = browY, columns = 0;
  for (int x = left; x <= right; ++x) {
    // A column that is not person at the brows has nothing to climb from and does not count.
    if (upright.at<uint8_t>(browY, x) < kPerson) continue;
    ++columns;
    int y = browY;
    while (y > 0 && upright.at<uint8_t>(y - 1, x) >= kPerson) --y;
    // The smallest row wins: climbs from row 300 that end at 120, 110 and 130 give a crown of 110.
    crown = std::min(crown, y);
  }
  if (columns == 0) {
    error = "the person mask does not cover the face, so the crown cannot be found";
    return false;
  }
  // A climb that ended at row 0 was stopped by the photo's edge, so the true crown may lie above
  // it.
  if (crown == 0) {
    error = "the head reaches the top edge of the photo: there is no room above it for the format";
    return false;
  }
  head.crownY = crown;
  // Besides refusing tiny heads, this keeps the divisor of PlanCrop's scale at 8 pixels or more.
  if (head.chinY - head.crownY < 8) {
    error = "the head is too small to crop to a format";
    return false;
  }
  return true;
}

bool PlanCrop(const std::vector<cv::Point2f>& face, const cv::Mat& mask, const PhotoFormat& format, int dpi,
              bool level, bool backgroundReplaced, CropPlan& plan, std::string& error) {
  plan = CropPlan{};
  if (!MeasureHead(face, mask, level, plan.head, error)) return false;
  plan.size = cv::Size(format.WidthPixels(dpi), format.HeightPixels(dpi));
  plan.pixelsPerMm = plan.size.height / format.heightMm;
  plan.headMm = (format.headMinMm + format.headMaxMm) / 2;
  plan.eyeMm = (format.eyeMinMm + format.eyeMaxMm) / 2;
  const HeadMeasure& head = plan.head;
  // With a head range of 30 to 34 mm the target is 32 mm. At 12 pixels per mm that is 384 pixels,
  // so a head 768 pixels high in the photo gets a scale of 0.5.
  plan.scale = plan.headMm * plan.pixelsPerMm / (head.chinY - head.crownY);

  // Upright photo -> result: the mid line to the centre, the eye line to its height.
  const double s = plan.scale;
  // The format gives the eye line from the bottom but rows count from the top: 540 pixels high
  // with the eyes at 30 mm and 12 pixels per mm gives row 540 - 360 = 180.
  const double eyeOut = plan.size.height - plan.eyeMm * plan.pixelsPerMm;
  cv::Mat place = (cv::Mat_<double>(3, 3) << s, 0, plan.size.width / 2.0 - s * head.midX, 0, s,
                   eyeOut - s * head.eyeY, 0, 0, 1);
  cv::Mat turn = cv::Mat::eye(3, 3, CV_64F);
  LevelTurn(face, level).copyTo(turn.rowRange(0, 2));
  // The right-hand matrix acts first, so the photo is turned before it is scaled and shifted. This
  // order is needed because the head was measured after the turn.
  const cv::Mat whole = place * turn;
  plan.transform = whole.rowRange(0, 2).clone();

  // The result's corners in the photo: how far beyond each edge they reach, in pixels.
  cv::Mat back;
  cv::invertAffineTransform(plan.transform, back);
  const cv::Point2f corners[] = {TransformPoint(back, {0, 0}), TransformPoint(back, {static_cast<float>(plan.size.width), 0}),
                                 TransformPoint(back, {0, static_cast<float>(plan.size.height)}),
                                 TransformPoint(back, {static_cast<float>(plan.size.width), static_cast<float>(plan.size.height)})};
  // A levelled crop lies tilted in the photo, so the box around all four corners is taken.
  float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
  for (const cv::Point2f& c : corners) {
    minX = std::min(minX, c.x), maxX = std::max(maxX, c.x), minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
  }
  const double tolerance = 1.0;  // a pixel of rounding
  // At a scale of 0.5 and 12 pixels per mm, a photo pixel is about 0.042 mm, so 48 missing pixels
  // are reported as 2.0 mm.
  const double mmPerPhotoPixel = s / plan.pixelsPerMm;
  // The bottom is tested apart from the other edges, because a replaced background cannot stand in
  // for missing shoulders.
  if (maxY > mask.rows + tolerance) {
    error = "the photo ends " + Mm((maxY - mask.rows) * mmPerPhotoPixel) + " above the bottom of the " + format.name +
            " format (the shoulders would be cut): take a photo with more below the chin";
    return false;
  }
  // `beyond` is positive when the crop passes that edge: a `minY` of -48 means 48 pixels above the
  // photo. `from` and `to` are the crop's extent along the edge, which PersonAtEdge cuts to the
  // photo.
  const struct {
    char edge;
    const char* name;
    double beyond;
    int from, to;
  } edges[] = {
      {'t', "top", -minY, static_cast<int>(minX), static_cast<int>(std::ceil(maxX))},
      {'l', "left", -minX, static_cast<int>(minY), static_cast<int>(std::ceil(maxY))},
      {'r', "right", maxX - mask.cols, static_cast<int>(minY), static_cast<int>(std::ceil(maxY))},
  };
  for (const auto& e : edges) {
    if (e.beyond <= tolerance) continue;
    const std::string missing = Mm(e.beyond * mmPerPhotoPixel) + " beyond the photo's " + e.name + " edge";
    if (!backgroundReplaced) {
      error = "the " + format.name + " format reaches " + missing +
              " and the photo's own background is kept: take a photo with more room around the head";
      return false;
    }
    // Up to 2 percent of person pixels is let through, so a few stray mask pixels do not refuse
    // the photo: 20 on a span of 1000 pass, 21 do not.
    if (PersonAtEdge(mask, e.edge, e.from, e.to) > 0.02) {
      error = "the " + format.name + " format reaches " + missing +
              ", where the person is cut off by the photo: take a photo with more room around the head";
      return false;
    }
    plan.padded.push_back(e.name);
  }
  return true;
}

// The matrix must hold doubles, as `at<double>` does not convert other types.
cv::Point2f TransformPoint(const cv::Mat& m, cv::Point2f p) {
  return {static_cast<float>(m.at<double>(0, 0) * p.x + m.at<double>(0, 1) * p.y + m.at<double>(0, 2)),
          static_cast<float>(m.at<double>(1, 0) * p.x + m.at<double>(1, 1) * p.y + m.at<double>(1, 2))};
}

cv::Mat ApplyCrop(const cv::Mat& picture, const CropPlan& plan) {
  // A big reduction is done by area first, so the result does not alias.
  cv::Mat source = picture;
  cv::Mat transform = plan.transform.clone();
  // Cubic sampling looks at only a few pixels around each point, so a strong reduction by it alone
  // would skip detail.
  if (plan.scale < 0.7) {
    cv::resize(picture, source, cv::Size(), plan.scale, plan.scale, cv::INTER_AREA);
    // The resized picture has whole pixel sizes, so the true factors can differ a little from
    // `plan.scale` and are taken from the sizes.
    const double fx = static_cast<double>(source.cols) / picture.cols, fy = static_cast<double>(source.rows) / picture.rows;
    // The transform now starts from reduced pixels. At a factor of 0.5 each one spans two photo
    // pixels, so the x and y columns double, while the shift column is already in result pixels
    // and stays.
    transform.col(0) /= fx;
    transform.col(1) /= fy;
  }
  cv::Mat result;
  cv::warpAffine(source, result, transform, plan.size, cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  return result;
}

}  // namespace vesk::host
