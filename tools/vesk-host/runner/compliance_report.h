#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "runner/id_crop.h"
#include "runner/session.h"

namespace vesk::host {

// What the compliance rules look at.
struct ComplianceInputs {
  int faces = 0;                     // plausible faces in the photo
  HostFace face;                     // the one edited, as the host found it
  cv::Size photoSize;                // of the photo the face was found on
  const PhotoFormat* format = nullptr;  // the format asked for, or none
  const CropPlan* plan = nullptr;       // its crop (with a format)
  bool levelled = false;
  int backgroundMode = 1;
  cv::Mat result;                    // the picture as delivered, 8-bit BGRA (alpha = the person)
};

// One rule, its measure and whether it passes.
struct ComplianceRule {
  std::string name;
  double value = 0;
  std::string unit;
  std::string limit;  // what passes, in words ("1", "25.0 to 35.0", "at most 8")
  bool pass = false;
};

// The rules of an ID photo a person can hand in: one face, head height and eye line of
// the format, head turned at most a little (roll, yaw, pitch), eyes open, mouth closed,
// face exposure and contrast, sharpness, enough pixels for the format, a uniform
// background. The format's rules only with a format.
std::vector<ComplianceRule> CheckCompliance(const ComplianceInputs& inputs);

// The report as JSON: {"photo", "format", "passed", "rules": [{name, value, unit, limit, pass}]}.
std::string ComplianceJson(const std::string& photo, const ComplianceInputs& inputs,
                           const std::vector<ComplianceRule>& rules);

// "11 of 12 rules pass; fails: eyes open 0.41 (at least 0.50)".
std::string ComplianceSummary(const std::vector<ComplianceRule>& rules);

}  // namespace vesk::host
