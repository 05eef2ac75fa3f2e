# Embeds every file under an assets folder into a target, as generated C++ byte strings.
# New or removed files are picked up on the next build (the glob re-runs); edited files
# regenerate the source. When cross-compiling, point VESK_EMBED_EXECUTABLE at a host build
# of tools/embed.
set(VESK_EMBED_EXECUTABLE "" CACHE FILEPATH "Host build of the asset embedding tool (cross builds)")

if(NOT VESK_EMBED_EXECUTABLE AND NOT TARGET vesk_embed)
  add_executable(vesk_embed ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp)
endif()

function(vesk_embed_resources target assets_dir)
  file(GLOB_RECURSE assets CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${assets_dir}
       ${assets_dir}/*)
  # Editor and VCS droppings are not resources.
  list(FILTER assets EXCLUDE REGEX "(^|/)\\.")
  list(SORT assets)
  set(dependencies "")
  foreach(asset IN LISTS assets)
    list(APPEND dependencies ${assets_dir}/${asset})
  endforeach()
  list(JOIN assets "\n" listing)

  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded)
  set(list_file ${out_dir}/assets.txt)
  set(output ${out_dir}/embedded_resources.cpp)
  # Rewritten only when the set of files changes, so a re-run of CMake rebuilds nothing.
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${listing}\n")
    file(WRITE ${list_file} "${listing}\n")
  endif()

  if(VESK_EMBED_EXECUTABLE)
    set(tool ${VESK_EMBED_EXECUTABLE})
  else()
    set(tool vesk_embed)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${tool} ${output} ${assets_dir} ${list_file}
    DEPENDS ${tool} ${list_file} ${dependencies}
    COMMENT "Embedding ${assets_dir}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
