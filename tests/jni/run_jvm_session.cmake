# Runs the Java session test with the JVM's JNI checks on. Beyond its own checks (exit
# status), the run fails when the JVM reports JNI misuse (a call with an exception
# pending, a local reference overflow), when the engine made a call the test host cannot
# take, or when the host callback that threw was not logged by name. Skips (77) without the sample portrait.
if(NOT EXISTS "${PHOTO}")
  message("no sample portrait at ${PHOTO}: run scripts/fetch_sample.sh")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(
  COMMAND "${JAVA}" -Xcheck:jni -Djava.awt.headless=true "-Djava.library.path=${LIBRARY_PATH}"
          -cp "${CLASSPATH}" org.vesk.edit.test.JniSessionTest "${PHOTO}" "${LANDMARKS}" "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
message("${err}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Java session test failed (${status})")
endif()
if(err MATCHES "WARNING in native method|FATAL ERROR in native method|JNI local refs")
  message(FATAL_ERROR "the JVM reports JNI misuse")
endif()
if(err MATCHES "no such public method|no such host class|answer cannot be read")
  message(FATAL_ERROR "the engine called the test host in a way it does not answer")
endif()
if(NOT err MATCHES "HostEditCallback\\.onCanvasTransformChanged threw java\\.lang\\.IllegalStateException")
  message(FATAL_ERROR "the callback that threw was not logged with its name")
endif()
