# Installation: the shared library (with its SONAME and version), the public
# header, a pkg-config file and a CMake package with the imported target
# vexo::vexo. `cmake --install <build> [--prefix DIR]`, DESTDIR works too.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEXO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vexo)

# Clients include <vexo.h> from the installed include folder.
target_include_directories(vexo INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(vexo PROPERTIES PUBLIC_HEADER ${CMAKE_SOURCE_DIR}/engine/vexo.h)

install(TARGETS vexo EXPORT vexoTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

install(EXPORT vexoTargets NAMESPACE vexo:: DESTINATION ${VEXO_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vexoConfig.cmake.in ${CMAKE_BINARY_DIR}/vexoConfig.cmake
  INSTALL_DESTINATION ${VEXO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/vexoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/vexoConfig.cmake ${CMAKE_BINARY_DIR}/vexoConfigVersion.cmake
  DESTINATION ${VEXO_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so it stays right
# wherever the tree is installed (--prefix, DESTDIR).
file(RELATIVE_PATH VEXO_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" VEXO_PC_TO_PREFIX "${VEXO_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/vexo.pc.in ${CMAKE_BINARY_DIR}/vexo.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/vexo.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)


# The command-line client (with its simulated adapter) beside the library.
if(TARGET vexocli)
  install(TARGETS vexocli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
