# cmake --install: the public headers, the static and the shared library, a CMake package
# (find_package(vesk_edit_engine) gives vesk::edit_engine and vesk::edit_engine_static)
# and a pkg-config file. Both package files find the tree relative to themselves, so an
# installed tree can be moved, and --prefix at install time is honoured.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# Android packages libraries by their plain name, so only desktop builds carry a version.
if(NOT ANDROID)
  set_target_properties(vesk_edit_engine_shared PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
endif()

install(TARGETS vesk_edit_engine vesk_edit_engine_shared
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/vesk DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# What the static library needs from the system, by plain library name.
set(VESK_STATIC_DEPENDENCIES png jpeg deflate zip z EGL GLESv2 pthread ${CMAKE_DL_LIBS})
set(VESK_SHARED_FILE ${CMAKE_SHARED_LIBRARY_PREFIX}vesk_edit_engine${CMAKE_SHARED_LIBRARY_SUFFIX})
set(VESK_STATIC_FILE ${CMAKE_STATIC_LIBRARY_PREFIX}vesk_edit_engine${CMAKE_STATIC_LIBRARY_SUFFIX})

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vesk_edit_engine)
set(generated ${PROJECT_BINARY_DIR}/package)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vesk_edit_engineConfig.cmake.in
  ${generated}/vesk_edit_engineConfig.cmake
  INSTALL_DESTINATION ${package_dir}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_LIBDIR)
# Before 1.0 a minor release may change the ABI.
write_basic_package_version_file(${generated}/vesk_edit_engineConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${generated}/vesk_edit_engineConfig.cmake
              ${generated}/vesk_edit_engineConfigVersion.cmake
        DESTINATION ${package_dir})

list(TRANSFORM VESK_STATIC_DEPENDENCIES PREPEND "-l" OUTPUT_VARIABLE static_flags)
list(JOIN static_flags " " VESK_PC_LIBS_PRIVATE)
file(RELATIVE_PATH VESK_PC_PREFIX_FROM_PCFILEDIR
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/vesk_edit_engine.pc.in
  ${generated}/vesk_edit_engine.pc @ONLY)
install(FILES ${generated}/vesk_edit_engine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
