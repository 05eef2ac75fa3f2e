/*
 * Starts one JVM on first use and keeps the answer, null included.
 */
#include "channel/test_jvm.h"

#include "support/embedded_jvm.h"

namespace vesk::test {

JNIEnv* TestJvm() {
  static JNIEnv* env = StartEmbeddedJvm(VESK_PROBE_JAR);
  return env;
}

}  // namespace vesk::test
