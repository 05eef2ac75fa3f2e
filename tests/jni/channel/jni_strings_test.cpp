// Texts between the engine's UTF-8 and Java's UTF-16.
#include <gtest/gtest.h>

#include "jni/jni_strings.h"

namespace {

using vesk::jni::Utf16ToUtf8;
using vesk::jni::Utf8ToUtf16;

TEST(JniStrings, RoundTripsEveryPlaneAndReplacesWhatIsMalformed) {
  for (const char* text : {"", "ascii", "café", "证件照", "😀 outside the basic plane"}) {
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
  }
  EXPECT_EQ(Utf8ToUtf16("😀"), u"\xD83D\xDE00");
  struct Case {
    std::string utf8;
    std::u16string utf16;
  };
  for (const Case& c : {Case{"a\xFF" "b", u"a\xFFFD" "b"},     // not a lead byte
                        Case{"\xC3", u"\xFFFD"},                 // truncated
                        Case{"\xC0\xAF", u"\xFFFD"},             // overlong "/"
                        Case{"\xED\xA0\x80", u"\xFFFD"}}) {      // a surrogate, encoded
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
  }
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD") << "a lone surrogate";
}

}  // namespace
