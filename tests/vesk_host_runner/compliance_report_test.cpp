/*
 * Checks the compliance rules on a synthetic portrait drawn from generated landmarks. Each table
 * case spoils one property of a good picture, its points or its pose, and expects exactly the
 * named rule to fail. A tilted head is then tried with and without levelling, and the levelled
 * result feeds the checks of the JSON report and the summary.
 */
#include "runner/compliance_report.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "synthetic_face.h"

namespace vesk::host {
namespace {

const cv::Size kSize(320, 400);
const cv::Point2f kEyes(160, 170);

// A delivered picture: a shaded, finely textured face on a flat background (alpha 0).
cv::Mat Picture(const std::vector<cv::Point2f>& face) {
  // Alpha tells face from background here: 0 in this fill, 255 in the skin drawn later. Some cases
  // below use it as their mask.
  cv::Mat picture(kSize, CV_8UC4, cv::Scalar(219, 142, 67, 0));
  std::vector<cv::Point> outline;
  // Points 0 to 42 bound the face. Their convex hull is filled, so their order does not matter and
  // points inside it have no effect.
  for (int i = 0; i <= 42; ++i) outline.emplace_back(cvRound(face[static_cast<size_t>(i)].x), cvRound(face[static_cast<size_t>(i)].y));
  std::vector<cv::Point> hull;
  cv::convexHull(outline, hull);
  cv::Mat area(kSize, CV_8U, cv::Scalar(0));
  cv::fillConvexPoly(area, hull, cv::Scalar(255));
  cv::Mat skin(kSize, CV_8UC3), noise(kSize, CV_8UC3);
  // Brightness rises by 0.4 a row around row 200: row 100 is 40 darker, (70, 100, 150) in blue,
  // green, red. This gradient gives the face its contrast.
  for (int y = 0; y < kSize.height; ++y) skin.row(y).setTo(cv::Scalar(110, 140, 190) + cv::Scalar::all((y - 200) * 0.4));
  // The matrix is unsigned, so negative draws are stored as 0 and the noise only brightens.
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(10));
  skin += noise;
  std::vector<cv::Mat> channels;
  cv::split(skin, channels);
  channels.push_back(cv::Mat(kSize, CV_8U, cv::Scalar(255)));
  cv::Mat face4;
  cv::merge(channels, face4);
  face4.copyTo(picture, area);
  return picture;
}

TEST(ComplianceReport, EachRuleFailsOnWhatItIsAbout) {
  using Change = std::function<void(ComplianceInputs&, std::vector<cv::Point2f>&)>;
  const struct {
    const char* what;
    Change change;
    const char* fails;  // the one rule that fails; empty: all pass
  } cases[] = {
      {"a good photo", [](ComplianceInputs&, std::vector<cv::Point2f>&) {}, ""},
      {"two faces", [](ComplianceInputs& in, std::vector<cv::Point2f>&) { in.faces = 2; }, "one face"},
      {"head turned", [](ComplianceInputs& in, std::vector<cv::Point2f>&) { in.face.yaw = 0.5f; }, "yaw"},
      {"head nodding", [](ComplianceInputs& in, std::vector<cv::Point2f>&) { in.face.pitch = -0.4f; }, "pitch"},
      {"eyes shut",
       [](ComplianceInputs&, std::vector<cv::Point2f>& p) {
         // Leaves point 72 just two pixels above 73, and 75 two above 76, so both eyes are almost
         // closed.
         p[72] = p[73] - cv::Point2f(0, 2);
         p[75] = p[76] - cv::Point2f(0, 2);
       },
       "eyes open"},
      {"mouth open", [](ComplianceInputs&, std::vector<cv::Point2f>& p) { p[102].y += 20; }, "mouth closed"},
      {"blurred", [](ComplianceInputs& in, std::vector<cv::Point2f>&) { cv::GaussianBlur(in.result, in.result, {0, 0}, 3); },
       "sharpness"},
      {"dark", [](ComplianceInputs& in, std::vector<cv::Point2f>&) { in.result -= cv::Scalar(95, 95, 95, 0); },
       "face exposure"},
      {"flat face",
       [](ComplianceInputs& in, std::vector<cv::Point2f>&) {
         // The skin's middle colour and similar noise without the gradient, so that contrast fails
         // while exposure and sharpness still pass.
         cv::Mat flat(in.result.size(), CV_8UC4, cv::Scalar(110, 140, 190, 255));
         cv::Mat noise(in.result.size(), CV_8UC4);
         cv::randn(noise, cv::Scalar::all(0), cv::Scalar(10, 10, 10, 0));
         flat += noise;
         std::vector<cv::Mat> channels;
         cv::split(in.result, channels);
         // Alpha serves as the mask: only pixels where it is not zero, the face, are replaced.
         flat.copyTo(in.result, channels[3]);
       },
       "face contrast"},
      {"uneven background",
       [](ComplianceInputs& in, std::vector<cv::Point2f>&) {
         cv::Mat uneven(in.result.size(), CV_8UC4);
         // From top to bottom blue falls from 250 to 151 and red rises from 40 to 139, while alpha
         // stays 0.
         for (int y = 0; y < uneven.rows; ++y) uneven.row(y).setTo(cv::Scalar(250 - y / 4, 142, 40 + y / 4, 0));
         std::vector<cv::Mat> channels;
         cv::split(in.result, channels);
         uneven.copyTo(in.result, channels[3] == 0);
       },
       "background uniformity"},
  };
  for (const auto& c : cases) {
    std::vector<cv::Point2f> points = fixture::FaceLandmarks(kEyes, 64);
    ComplianceInputs inputs;
    inputs.faces = 1;
    inputs.photoSize = kSize;
    inputs.result = Picture(points);
    inputs.face = fixture::ToHostFace(points, kSize);
    c.change(inputs, points);
    // A case may move landmarks or set the pose. The face is rebuilt from the moved points, which
    // would drop the pose, so yaw and pitch are saved here and copied back. Any other face field a
    // case sets would be lost.
    const HostFace pose = inputs.face;
    inputs.face = fixture::ToHostFace(points, kSize);
    inputs.face.yaw = pose.yaw;
    inputs.face.pitch = pose.pitch;
    std::set<std::string> failing;
    for (const ComplianceRule& rule : CheckCompliance(inputs)) {
      if (!rule.pass) failing.insert(rule.name);
    }
    // Whole sets are compared, so a case also fails when its change trips a second rule.
    EXPECT_EQ(failing, std::string(c.fails).empty() ? std::set<std::string>{} : std::set<std::string>{c.fails})
        << c.what;
  }

  // A rolled head fails roll, unless the crop levelled it.
  std::vector<cv::Point2f> rolled = fixture::FaceLandmarks(kEyes, 64, 14);
  ComplianceInputs inputs;
  inputs.faces = 1;
  inputs.photoSize = kSize;
  inputs.result = Picture(rolled);
  inputs.face = fixture::ToHostFace(rolled, kSize);
  const auto rule = [&](const std::string& name) {
    for (const ComplianceRule& r : CheckCompliance(inputs)) {
      if (r.name == name) return r;
    }
    return ComplianceRule{};
  };
  EXPECT_FALSE(rule("roll").pass);
  EXPECT_NEAR(rule("roll").value, 14, 0.5);
  // This stays set for the report below, where the tilted head must pass every rule.
  inputs.levelled = true;
  EXPECT_TRUE(rule("roll").pass);

  // The report and its summary carry every rule with its measure.
  const std::vector<ComplianceRule> rules = CheckCompliance(inputs);
  const nlohmann::json report = nlohmann::json::parse(ComplianceJson("me.jpg", inputs, rules));
  EXPECT_EQ(report["photo"], "me.jpg");
  EXPECT_EQ(report["rules"].size(), rules.size());
  EXPECT_TRUE(report["passed"]);
  // Holds only when all rules pass, since both numbers are the full count.
  EXPECT_EQ(ComplianceSummary(rules), std::to_string(rules.size()) + " of " + std::to_string(rules.size()) + " rules pass");
}

}  // namespace
}  // namespace vesk::host
