#pragma once

#include <jni.h>

namespace vesk::test {

// The one JVM of this test binary, started on first use with the probe classes on its
// class path; the calling thread is attached. Null (the test should skip) when no JVM
// starts.
JNIEnv* TestJvm();

}  // namespace vesk::test
