# Plays a session script with vesk-host and compares the host calls and render events it
# prints with the expected ones. Texture ids and the app's data folder differ between
# machines and runs, so they are replaced by placeholders first.
#   -DHOST=vesk-host -DSCRIPT=x.txt -DEXPECTED=x.expected -DSOURCE_DIR=... -DWORK_DIR=...
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
# The app's persistent data (the main history) stays inside the build tree.
set(ENV{XDG_DATA_HOME} "${WORK_DIR}/data")

execute_process(COMMAND "${HOST}" run "${SCRIPT}"
                WORKING_DIRECTORY "${SOURCE_DIR}"
                OUTPUT_VARIABLE printed ERROR_VARIABLE log RESULT_VARIABLE status)
file(WRITE "${WORK_DIR}/log.txt" "${log}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vesk-host ended with ${status}; its log is in ${WORK_DIR}/log.txt\n${printed}")
endif()

string(REGEX REPLACE "(editUpdateFaceData|onEditCurrentTextureUpdate|reportMagnifierTexture)\\([0-9]+,"
                     "\\1(<texture>," printed "${printed}")
string(REGEX REPLACE "\"[^\"]*/editMain_history/" "\"<persistent>/editMain_history/" printed "${printed}")
file(WRITE "${WORK_DIR}/actual.txt" "${printed}")

file(READ "${EXPECTED}" expected)
if(NOT printed STREQUAL expected)
  execute_process(COMMAND diff -u "${EXPECTED}" "${WORK_DIR}/actual.txt" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "the host calls differ from ${EXPECTED} (actual: ${WORK_DIR}/actual.txt)\n${difference}")
endif()
