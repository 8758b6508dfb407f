# The shared library, its headers, a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tessolv)
install(TARGETS tessolv EXPORT tessolv INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TESSOLV_ITERATIVE)
  install(DIRECTORY include/ TYPE INCLUDE)
else()
  install(DIRECTORY include/ TYPE INCLUDE PATTERN itex* EXCLUDE)
endif()

install(EXPORT tessolv NAMESPACE tessolv:: FILE tessolvTargets.cmake DESTINATION ${package_dir})
configure_file(cmake/tessolvConfig.cmake.in tessolvConfig.cmake @ONLY)
write_basic_package_version_file(tessolvConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/tessolvConfig.cmake ${PROJECT_BINARY_DIR}/tessolvConfigVersion.cmake
        DESTINATION ${package_dir})

# Relative to the file itself, so that the prefix may be chosen at installation, or moved.
file(RELATIVE_PATH pc_includedir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/tessolv.pc.in tessolv.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tessolv.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
