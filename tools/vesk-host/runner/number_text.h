#pragma once

#include <cstdio>
#include <string>

namespace vesk::host {

// A measure for a message or a report: `decimals` places after the point.
inline std::string Decimal(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace vesk::host
