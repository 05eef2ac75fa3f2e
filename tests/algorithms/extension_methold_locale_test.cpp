#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include "algorithms/extension_methold.h"

// The C library keeps (and never frees) its copy of LOCPATH once setlocale has read it;
// tell the leak checker of sanitized builds that this one is not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:__argz_add_sep\n"; }

namespace VeskEditEngine::Common {
namespace {

namespace EM = ExtensionMethold;

// Switches the C and C++ global locales to a comma-decimal one for the scope of a test.
// Uses an installed German locale when there is one, else builds one with localedef into
// the build folder (the locale sources ship with the C library's locales package).
class CommaDecimalLocale {
 public:
  CommaDecimalLocale() : previousC_(std::setlocale(LC_ALL, nullptr)), previousCpp_(std::locale()) {
    active_ = tryActivate();
    if (!active_) {
      const std::filesystem::path dir = std::filesystem::path(VESK_BINARY_DIR) / "test-locales";
      if (!std::filesystem::exists(dir / kName)) {
        std::filesystem::create_directories(dir);
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir / kName).string() + "' >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
      }
      setenv("LOCPATH", dir.c_str(), 1);
      setLocPath_ = true;
      active_ = tryActivate();
    }
  }
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, previousC_.c_str());
    std::locale::global(previousCpp_);
    if (setLocPath_) unsetenv("LOCPATH");
  }

  bool active() const { return active_; }

 private:
  static constexpr const char* kName = "de_DE.UTF-8";

  static bool tryActivate() {
    if (!std::setlocale(LC_ALL, kName)) return false;
    try {
      std::locale::global(std::locale(kName));
    } catch (const std::runtime_error&) {
      return false;
    }
    return std::localeconv()->decimal_point[0] == ',';
  }

  std::string previousC_;
  std::locale previousCpp_;
  bool active_ = false;
  bool setLocPath_ = false;
};

TEST(ExtensionMetholdLocale, NumbersKeepThePointUnderACommaDecimalLocale) {
  CommaDecimalLocale locale;
  if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale installed or buildable (de_DE.UTF-8)";

  // The process itself now writes a comma: the grammars must not follow it.
  ASSERT_EQ(std::to_string(1.5).find(','), 1u);

  EXPECT_EQ(EM::floatValue("1.5"), 1.5f);
  EXPECT_EQ(EM::floatValue("1,000.25"), 1000.25f);
  EXPECT_EQ(EM::doubleValue("-0.125e1"), -1.25);
  EXPECT_THROW(EM::floatValue("1.5,5"), ParseError);
  EXPECT_EQ(EM::vector2Value("0.5,2.5"), vesk::Vector2(0.5f, 2.5f));
  EXPECT_EQ(EM::rectValue("0.5,1.5,2,3").x, 0.5f);
  EXPECT_EQ(EM::floatToStringValue(1.5f), "1.5");
  EXPECT_EQ(EM::floatToStringValue(-1234567.8f), "-1234567.8");
  EXPECT_EQ(EM::floatToStringValue(2.5e-9f), "2.5E-09");
  EXPECT_EQ(EM::ColorToHex({1, 0.5f, 0, 1}, false), "FF8000");
}

}  // namespace
}  // namespace VeskEditEngine::Common
