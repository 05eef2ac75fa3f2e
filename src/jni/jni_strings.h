#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace vesk::jni {

// Java strings from and to the engine's UTF-8. JNI's own "UTF" functions use a modified
// encoding that garbles characters outside the basic plane, so texts cross as UTF-16.
// Malformed UTF-8 becomes U+FFFD.

// A new local reference; null only when the JVM is out of memory (exception pending).
jstring NewJavaString(JNIEnv* env, std::string_view utf8);
// Empty for a null string.
std::string ToUtf8(JNIEnv* env, jstring text);

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace vesk::jni
