/*
 * Checks what the logger writes and when it keeps quiet, reading the result from a log capture
 * that lives as long as the test. A message passes the master switch and the category mask first,
 * and only then is its value turned into text and written at the level of the function used.
 * Switch and mask are static, so they are restored after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log/vesk_logger.h"
#include "support/log_capture.h"

namespace VeskEditEngine {
namespace {

using vesk::log::Level;
using T = VeskLoggerType;

class VeskLoggerTest : public testing::Test {
 protected:
  void TearDown() override {
    // Both settings return to their open state: logging on and no category muted.
    VeskLogger::LogEnabled = true;
    VeskLogger::SetDisableLoggerType(T(0));
  }
  vesk::test::LogCapture logs;
};

TEST_F(VeskLoggerTest, EachLevelWritesItsTextWithOnlyInfoPrefixed) {
  VeskLogger::Log("启动EditEngineLaunch");
  VeskLogger::LogError(std::string("跳过11："));
  VeskLogger::LogWarning(std::string_view("warn"));
  const auto lines = logs.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, Level::Info);
  EXPECT_EQ(lines[0].text, "From Tavo :启动EditEngineLaunch");
  EXPECT_EQ(lines[1].level, Level::Error);
  EXPECT_EQ(lines[1].text, "跳过11：");
  EXPECT_EQ(lines[2].level, Level::Warning);
  EXPECT_EQ(lines[2].text, "warn");
}

TEST_F(VeskLoggerTest, MutingByMasterSwitchAndCategoryMask) {
  // A message is written when logging is enabled and its type shares no bit with the mask. Mask 4
  // | 8 mutes Normal | Loop through bit 4, while mask 8 alone has no bit in common with it. Type 0
  // has no bits, so no mask can mute it, only the master switch.
  const struct {
    bool enabled;
    int32_t disabled;
    T type;
    bool written;
  } cases[] = {
      {true, 0, T::Normal, true},
      {true, 1, T::Normal, false},   // mutes every call of the engine
      {true, 2, T::Normal, true},    // mutes none of them
      {true, 2, T::Exception, false},
      {true, 4 | 8, T::Normal | T::Loop, false},  // muted when any bit is muted
      {true, 8, T::Normal | T::Loop, true},
      {true, 1 | 2 | 4 | 8, T(0), true},           // a call without category
      {false, 0, T::Normal, false},  // the master switch wins over every mask
      {false, 2, T::Normal, false},
  };
  for (const auto& c : cases) {
    VeskLogger::LogEnabled = c.enabled;
    VeskLogger::SetDisableLoggerType(T(c.disabled));
    logs.clear();
    VeskLogger::Log("a", c.type);
    VeskLogger::LogError("b", c.type);
    VeskLogger::LogWarning("c", c.type);
    // The rule is the same for all three levels, so each case writes either three lines or none.
    EXPECT_EQ(logs.lines().size(), c.written ? 3u : 0u)
        << "enabled " << c.enabled << " disabled " << c.disabled << " type " << int32_t(c.type);
  }
}

TEST_F(VeskLoggerTest, DefaultCategoryIsNormal) {
  VeskLogger::SetDisableLoggerType(T::Normal);
  VeskLogger::Log("x");
  VeskLogger::LogError("x");
  VeskLogger::LogWarning("x");
  EXPECT_TRUE(logs.lines().empty());
  EXPECT_EQ(VeskLogger::disableTypes, T::Normal);
}

// Has a stream operator and no conversion to a string, so its text can only come from streaming
// it.
struct Streamable {
  int v;
  friend std::ostream& operator<<(std::ostream& out, const Streamable& s) {
    return out << "Streamable(" << s.v << ")";
  }
};

TEST_F(VeskLoggerTest, AnyValueIsWrittenInItsTextForm) {
  // A null C string is logged as empty text; streaming it directly would be undefined behaviour.
  const char* none = nullptr;
  VeskLogger::LogError(true);
  VeskLogger::LogError(false);
  VeskLogger::LogError(42);
  VeskLogger::LogError(0.6f);
  // Keeps all its digits; a stream with default precision would shorten it to -1.23457e+06.
  VeskLogger::LogError(-1234567.5);
  VeskLogger::LogError(none);
  VeskLogger::LogError(Streamable{3});
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"True", "False", "42", "0.6", "-1234567.5", "",
                                                    "Streamable(3)"}));
}

// Counts how often its text form was taken.
struct Counting {
  // A pointer, so that the const operator below can count and a copy of the value would count in
  // the same place.
  int* formed;
  friend std::ostream& operator<<(std::ostream& out, const Counting& c) {
    ++*c.formed;
    return out;
  }
};

// Callers may pass values that are costly to print: while muted, a call costs the check but not
// the formatting.
TEST_F(VeskLoggerTest, MutedCallsNeverFormTheirText) {
  int formed = 0;
  VeskLogger::LogEnabled = false;
  VeskLogger::Log(Counting{&formed});
  EXPECT_EQ(formed, 0);
  VeskLogger::LogEnabled = true;
  VeskLogger::Log(Counting{&formed});
  EXPECT_EQ(formed, 1);
  VeskLogger::ClearConsole();  // nothing to clear, nothing written
  // Only the prefix is left, because Counting streams no characters and the muted call wrote no
  // line.
  EXPECT_EQ(logs.texts(), (std::vector<std::string>{"From Tavo :"}));
}

}  // namespace
}  // namespace VeskEditEngine
