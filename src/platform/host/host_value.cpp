/*
 * Formats a host argument as text that shows its type.
 */
#include "platform/host/host_value.h"

#include <sstream>

namespace vesk {

std::string ToText(const HostValue& value) {
  std::ostringstream out;
  // The classic locale keeps the decimal point a '.' and adds no digit grouping, whatever the
  // global locale is.
  out.imbue(std::locale::classic());
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bool>) {
          out << (v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, float>) {
          // The stream's default precision gives six significant digits, so 0.1234567f prints as
          // 0.123457f.
          out << v << 'f';
        } else if constexpr (std::is_same_v<T, std::string>) {
          out << '"' << v << '"';
        } else {
          out << v;
        }
      },
      value);
  return out.str();
}

}  // namespace vesk
