#pragma once

#include <charconv>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/log/log.h"

namespace VeskEditEngine {

// Log categories, as bit flags. Every log call of the engine passes Normal.
enum class VeskLoggerType : int32_t { Normal = 1, Exception = 2, Loop = 4, EachFrames = 8 };

constexpr VeskLoggerType operator|(VeskLoggerType a, VeskLoggerType b) {
  return VeskLoggerType(int32_t(a) | int32_t(b));
}
constexpr VeskLoggerType operator&(VeskLoggerType a, VeskLoggerType b) {
  return VeskLoggerType(int32_t(a) & int32_t(b));
}

// The engine's logger, in front of the platform log (log.h): the host-facing prefix, the
// categories and the master switch. `msg` is any value with a text form: texts as they are, booleans
// as "True" / "False", numbers with a decimal point whatever the locale (floating point
// in the shortest form that reads back exactly), anything else through its operator<<. The
// text is only formed when the line is written.
class VeskLogger {
 public:
  // Master switch; the debug-mode message turns it on and off.
  static inline bool LogEnabled = true;
  // Muted categories. A call is muted when its mask shares any bit with this one.
  static inline VeskLoggerType disableTypes = VeskLoggerType(0);

  // "From Tavo :" followed by the text, at information level.
  template <class T>
  static void Log(const T& msg, VeskLoggerType loggerType = VeskLoggerType::Normal) {
    if (Writes(loggerType)) vesk::log::info(std::string(kPrefix) + TextOf(msg));
  }
  // The text alone, at error level.
  template <class T>
  static void LogError(const T& msg, VeskLoggerType loggerType = VeskLoggerType::Normal) {
    if (Writes(loggerType)) vesk::log::error(TextOf(msg));
  }
  // The text alone, at warning level.
  template <class T>
  static void LogWarning(const T& msg, VeskLoggerType loggerType = VeskLoggerType::Normal) {
    if (Writes(loggerType)) vesk::log::warning(TextOf(msg));
  }

  static void SetDisableLoggerType(VeskLoggerType types) { disableTypes = types; }
  // There is no console to clear on this platform.
  static void ClearConsole() {}

  static bool Writes(VeskLoggerType loggerType) {
    return LogEnabled && (loggerType & disableTypes) == VeskLoggerType(0);
  }

  template <class T>
  static std::string TextOf(const T& msg) {
    if constexpr (std::is_same_v<T, bool>) {
      return msg ? "True" : "False";
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char>) {
      return msg ? std::string(msg) : std::string();
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      return std::string(std::string_view(msg));
    } else if constexpr (std::is_floating_point_v<T>) {
      // The shortest text that reads back as the same number.
      char buffer[64];
      auto end = std::to_chars(buffer, buffer + sizeof buffer, msg).ptr;
      return std::string(buffer, end);
    } else {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out << msg;
      return out.str();
    }
  }

 private:
  static constexpr std::string_view kPrefix = "From Tavo :";
};

}  // namespace VeskEditEngine
