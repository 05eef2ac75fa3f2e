/*
 * Plans a crop from synthetic landmarks and a matching person mask, then applies the plan to that
 * mask and measures where the head came to rest. The mask doubles as the picture because its edges
 * can be found by scanning a row or a column. A second test gives PlanCrop photos with too little
 * room and checks which shortage it reports, with the background kept or replaced.
 */
#include "runner/id_crop.h"

#include <gtest/gtest.h>

#include "synthetic_face.h"

namespace vesk::host {
namespace {

const cv::Size kPhoto(600, 800);

// The first and last person columns of a row, and the first person row of a column.
std::pair<int, int> Span(const cv::Mat& mask, int row) {
  // Stays at -1, -1 when the row holds no person; 128 puts a soft mask edge at its half-way value.
  int first = -1, last = -1;
  for (int x = 0; x < mask.cols; ++x) {
    if (mask.at<uint8_t>(row, x) >= 128) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}
int Top(const cv::Mat& mask, int column) {
  for (int y = 0; y < mask.rows; ++y) {
    if (mask.at<uint8_t>(y, column) >= 128) return y;
  }
  return -1;
}

// The head lands where the format wants it, measured on the cropped mask: the crown
// 1.5 / 3.1 of the head height above the eye line, the face centred, the eyes level.
TEST(IdCrop, PlacesTheHeadAsTheFormatAsks) {
  std::string error;
  for (const char* name : {"passport", "us", "1-inch", "40x50"}) {
    for (const float degrees : {0.0f, 9.0f}) {
      SCOPED_TRACE(std::string(name) + (degrees != 0 ? " tilted" : ""));
      const cv::Point2f eyes(300, 330);
      const cv::Mat mask = fixture::PersonMask(kPhoto, eyes, 60, degrees);
      const auto format = ParsePhotoFormat(name, 300, error);
      ASSERT_TRUE(format) << error;
      CropPlan plan;
      ASSERT_TRUE(PlanCrop(fixture::FaceLandmarks(eyes, 60, degrees), mask, *format, 300, true, true, plan, error)) << error;
      EXPECT_TRUE(plan.padded.empty());
      EXPECT_NEAR(plan.head.rollDegrees, degrees, 0.1);

      const cv::Mat cropped = ApplyCrop(mask, plan);
      ASSERT_EQ(cropped.size(), cv::Size(format->WidthPixels(300), format->HeightPixels(300)));
      const double pxPerMm = 300 / 25.4;
      const double headMm = (format->headMinMm + format->headMaxMm) / 2, eyeMm = (format->eyeMinMm + format->eyeMaxMm) / 2;
      // Eye height is measured up from the bottom edge. At 300 dpi a millimetre is 300 / 25.4 =
      // 11.8 pixels, so the tolerance of 4 pixels below is 0.34 mm.
      const double eyeRow = cropped.rows - eyeMm * pxPerMm;
      const double crownRow = eyeRow - headMm * pxPerMm * 1.5 / 3.1;
      EXPECT_NEAR(Top(cropped, cropped.cols / 2), crownRow, 4) << "crown, within a third of a millimetre";
      const auto [left, right] = Span(cropped, static_cast<int>(eyeRow));
      EXPECT_NEAR((left + right) / 2.0, cropped.cols / 2.0, 2) << "centred on the face, upright";
      // The head is an ellipse 2.2 eye distances wide with a half height of 1.55, its centre 0.05
      // from the eye line; the root gives its width at the eyes, about 0.9995 of the full 132
      // pixels before scaling.
      EXPECT_NEAR(right - left, 2.2 * 60 * plan.scale * std::sqrt(1 - 0.05 * 0.05 / (1.55 * 1.55)), 4);
    }
  }
}

TEST(IdCrop, SaysWhenThePhotoLacksRoom) {
  std::string error;
  const auto passport = ParsePhotoFormat("passport", 300, error);
  ASSERT_TRUE(passport);
  const cv::Size wide(900, 800);
  // The crown lies 1.5 eye distances, 90 pixels, above the eyes: eyes at row 100 leave it at row
  // 10, whole, while eyes at row 80 put it at -10, outside the photo. A new background can fill
  // empty space but not a missing part of the person.
  const struct {
    const char* what;
    cv::Size photo;
    cv::Point2f eyes;
    bool backgroundReplaced;
    const char* fragment;  // empty: it fits
  } cases[] = {
      {"room all round", kPhoto, {300, 330}, false, ""},
      {"shoulders cut", kPhoto, {300, 700}, true, "the shoulders would be cut"},
      {"no room above, own background", wide, {450, 100}, false, "own background is kept"},
      {"no room above, new background", wide, {450, 100}, true, ""},
      {"head cut by the top edge", wide, {450, 80}, true, "top edge"},
      {"no room beside, new background", wide, {60, 330}, true, "cut off by the photo"},
  };
  for (const auto& c : cases) {
    cv::Mat mask = fixture::PersonMask(c.photo, c.eyes, 60);
    CropPlan plan;
    // Cleared so that a message from the case before cannot satisfy this one.
    error.clear();
    const bool fits = PlanCrop(fixture::FaceLandmarks(c.eyes, 60), mask, *passport, 300, false, c.backgroundReplaced,
                               plan, error);
    if (std::string(c.fragment).empty()) {
      EXPECT_TRUE(fits) << c.what << ": " << error;
    } else {
      EXPECT_FALSE(fits) << c.what;
      EXPECT_NE(error.find(c.fragment), std::string::npos) << c.what << " gave: " << error;
    }
  }
}

}  // namespace
}  // namespace vesk::host
