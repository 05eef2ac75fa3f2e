/*
 * Checks UTF-8 validation and repair on their own, then the same repair applied to text arguments
 * on their way through HostContext::Call. The recording channel shows what the host would receive,
 * and the log capture shows that a repaired argument is reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_context.h"
#include "platform/host/recording_host_channel.h"
#include "platform/host/utf8.h"
#include "support/log_capture.h"

namespace vesk {
namespace {

using namespace std::string_literals;

TEST(Utf8, TellsWellFormedTextAndRepairsTheRest) {
  const std::string fffd = "\xEF\xBF\xBD";
  // Repair puts in one U+FFFD for each offending byte, not one for each broken sequence: the
  // surrogate ED A0 80 gives three, and the truncated E8 AF gives two.
  const struct {
    const char* name;
    std::string text;
    std::string repaired;  // empty: the text is valid and stays as it is
  } cases[] = {
      {"ascii", "out/id.png", ""},
      {"two, three and four bytes", "\xC3\xA9\xE8\xAF\x81\xF0\x9F\x98\x80", ""},
      {"largest code point", "\xF4\x8F\xBF\xBF", ""},
      {"Latin-1 byte", "caf\xE9.png", "caf" + fffd + ".png"},
      {"stray continuation", "a\x80z", "a" + fffd + "z"},
      {"overlong slash", "\xC0\xAF", fffd + fffd},
      {"overlong three bytes", "\xE0\x80\xAF", fffd + fffd + fffd},
      {"surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
      {"cut short at the end", "ok\xE8\xAF", "ok" + fffd + fffd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8::IsValid(c.text), c.repaired.empty());
    const std::string repaired = utf8::Repaired(c.text);
    EXPECT_EQ(repaired, c.repaired.empty() ? c.text : c.repaired);
    EXPECT_TRUE(utf8::IsValid(repaired));
  }
}

TEST(Utf8, TheHostGetsWellFormedTextsOnly) {
  RecordingHostChannel host;
  const ScopedHostChannel current(&host);
  test::LogCapture log;
  HostContext::Call("HostEditCallback", "onEditImagedSavedSuccess", {"caf\xE9.png"s, true});
  // This literal is valid only while the source and the compiled string are both UTF-8.
  HostContext::Call("HostEditCallback", "onEditImagedSavedSuccess", {"café.png"s, true});
  ASSERT_EQ(host.log().size(), 2u);
  EXPECT_EQ(host.log()[0].args, (std::vector<HostValue>{"caf\xEF\xBF\xBD.png"s, true}));
  EXPECT_EQ(host.log()[1].args, (std::vector<HostValue>{"café.png"s, true}));
  // Arguments are numbered from 1 in the log. The count is one because the second call's text was
  // valid and passed unchanged.
  EXPECT_EQ(log.count("argument 1 is not UTF-8"), 1u);
}

}  // namespace
}  // namespace vesk
