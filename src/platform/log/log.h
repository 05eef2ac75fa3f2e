#pragma once

#include <functional>
#include <string_view>

// The platform log: every line the engine writes ends up here. On Linux it goes to
// stderr, on Android to the system log. Tests and hosts may redirect it.
namespace vesk::log {

enum class Level { Info, Warning, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Writes one line. Safe to call from any thread.
void write(Level level, std::string_view text);

inline void info(std::string_view text) { write(Level::Info, text); }
inline void warning(std::string_view text) { write(Level::Warning, text); }
inline void error(std::string_view text) { write(Level::Error, text); }

// Replaces the destination and returns the previous one; an empty sink restores the
// platform default.
Sink setSink(Sink sink);

}  // namespace vesk::log
