#pragma once

#include <ostream>
#include <string>

#include <opencv2/core.hpp>

namespace vesk::host {

// "W x H", as the job's lines give sizes.
inline std::string SizeText(cv::Size size) { return std::to_string(size.width) + " x " + std::to_string(size.height); }

// Each step of the job returns kIdPhotoWritten to go on, or the exit code it failed with
// after writing its line to `err`.
inline int Fail(std::ostream& err, int code, const std::string& message) {
  err << "idphoto: " << message << "\n";
  return code;
}

}  // namespace vesk::host
