/*
 * Draws a figure whose mask, colours and face points come from one set of scaled coordinates, so
 * they stay aligned at any scale. The mask is drawn first and then used to paint the shirt; skin
 * and hair go over it in that order, and noise comes last.
 */
#include "drawn_figure.h"

#include <opencv2/imgproc.hpp>

#include "synthetic_face.h"
#include "vision/landmark_mapping.h"

namespace vesk::host::vision::test {

Figure DrawFigure(cv::Size size, float scale) {
  Figure f;
  f.truth = cv::Mat(size, CV_8UC1, cv::Scalar(0));
  const auto S = [&](float v) { return static_cast<int>(v * scale); };
  const cv::Point head(S(200), S(190));
  cv::ellipse(f.truth, head, cv::Size(S(62), S(88)), 0, 0, 360, 255, cv::FILLED);
  cv::rectangle(f.truth, cv::Point(S(170), S(250)), cv::Point(S(230), S(300)), 255, cv::FILLED);
  const std::vector<cv::Point> torso = {{S(120), S(290)}, {S(280), S(290)}, {S(360), S(360)},
                                        {S(380), size.height}, {S(20), size.height}, {S(40), S(360)}};
  cv::fillConvexPoly(f.truth, torso, 255);

  // Backdrop: a blue-grey gradient with mild noise; person: skin head, dark hair, red shirt.
  f.picture = cv::Mat(size, CV_8UC3);
  for (int y = 0; y < size.height; ++y) {
    f.picture.row(y).setTo(cv::Scalar(190 - y * 60 / size.height, 170, 150));
  }
  f.picture.setTo(cv::Scalar(60, 40, 200), f.truth);   // shirt
  cv::Mat headMask(size, CV_8UC1, cv::Scalar(0));
  cv::ellipse(headMask, head, cv::Size(S(62), S(88)), 0, 0, 360, 255, cv::FILLED);
  cv::rectangle(headMask, cv::Point(S(170), S(250)), cv::Point(S(230), S(290)), 255, cv::FILLED);
  f.picture.setTo(cv::Scalar(120, 150, 215), headMask);  // skin
  cv::Mat hair = headMask.clone();
  // Keeps only the part of the head above layout row 140. The picture must be at least S(140)
  // high, or the rectangle gets a negative height.
  hair(cv::Rect(0, S(140), size.width, size.height - S(140))) = 0;
  f.picture.setTo(cv::Scalar(30, 40, 60), hair);
  cv::Mat noise(size, CV_8UC3);
  // A fixed state gives the same noise on every run.
  cv::theRNG().state = 7;
  cv::randu(noise, cv::Scalar::all(0), cv::Scalar::all(13));
  // Noise of 0 to 12 less 6 shifts each value by -6 to 6.
  f.picture = f.picture + noise - cv::Scalar::all(6);

  f.face.points = MapLandmarks68To106(test::SyntheticFace68(cv::Point2f(S(200), S(175)), S(52)));
  f.face.box = cv::Rect2f(S(148), S(150), S(104), S(104));
  return f;
}

}  // namespace vesk::host::vision::test
