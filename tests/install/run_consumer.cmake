# Installs BUILD_DIR into WORK_DIR/prefix and builds and runs the consumer project there.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed (${status}):\n${out}")
  endif()
  message("${out}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
# The package files must find the tree wherever it lies: move it before use.
file(RENAME "${prefix}" "${WORK_DIR}/moved")
set(prefix "${WORK_DIR}/moved")

# The shared library carries its ABI version in its name and SONAME.
file(GLOB versioned "${prefix}/lib*/libvesk_edit_engine.so.0")
if(NOT versioned)
  message(FATAL_ERROR "no libvesk_edit_engine.so.0 in ${prefix}")
endif()
file(GLOB pc_dirs "${prefix}/lib*/pkgconfig" "${prefix}/lib/*/pkgconfig")
run("${CMAKE_COMMAND}" -E env "PKG_CONFIG_PATH=${pc_dirs}"
    "${CMAKE_COMMAND}" -S "${CONSUMER}" -B "${WORK_DIR}/build" "-DCMAKE_PREFIX_PATH=${prefix}"
    -DCMAKE_BUILD_TYPE=Release)
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/build")

foreach(program consumer_shared consumer_static consumer_pkgconfig)
  run("${WORK_DIR}/build/${program}")
endforeach()
