# Each engine module is an OBJECT library made of the .cpp files of one source folder.
# Modules name the modules they use; tests and tools link a module together with
# everything it needs, so one subsystem builds and tests without the others.
set_property(GLOBAL PROPERTY VESK_MODULES "")

function(vesk_module name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS;LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${name})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_DIR}/*.cpp)
  set(target vesk_${name})
  string(REPLACE "/" "_" target ${target})
  # A folder without sources yet is a header-only module.
  if(sources)
    add_library(${target} OBJECT ${sources})
    # The shared library exports only what VESK_API marks; everything else stays inside.
    set_target_properties(${target} PROPERTIES
      C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    set(scope PUBLIC)
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${target} ${scope} ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  foreach(dep IN LISTS ARG_DEPS)
    string(REPLACE "/" "_" dep_target vesk_${dep})
    target_link_libraries(${target} ${scope} ${dep_target})
  endforeach()
  if(ARG_LIBS)
    target_link_libraries(${target} ${scope} ${ARG_LIBS})
  endif()
  set_property(TARGET ${target} PROPERTY VESK_DEPS ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY VESK_MODULES ${target})
endfunction()

# Every module target a module needs, itself included, in no particular order.
function(vesk_module_closure out)
  set(pending ${ARGN})
  set(seen "")
  while(pending)
    list(POP_FRONT pending name)
    string(REPLACE "/" "_" target vesk_${name})
    if(NOT target IN_LIST seen)
      list(APPEND seen ${target})
      get_property(deps TARGET ${target} PROPERTY VESK_DEPS)
      list(APPEND pending ${deps})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Links the objects of the given modules and of all they depend on.
function(vesk_link_modules target)
  vesk_module_closure(modules ${ARGN})
  target_link_libraries(${target} PRIVATE ${modules})
endfunction()
