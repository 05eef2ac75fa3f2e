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
  // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its lower ten bits 0x200 give
  // DE00.
  EXPECT_EQ(Utf8ToUtf16("😀"), u"\xD83D\xDE00");
  // The literal is split because b would continue the hex escape.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\xFFFD" "b") << "an ill-formed byte";
  EXPECT_EQ(Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD") << "a lone surrogate";
}

}  // namespace
