# Installing a library as a package: the library, its public headers, a
# CMake package (<name>Config.cmake from cmake/<name>Config.cmake.in, with a
# version file) and a pkg-config file (from cmake/<name>.pc.in). Both
# libraries install the same way, so they share this one function.
include(CMakePackageConfigHelpers)

# ostrel_install_package(<target> HEADERS <files...> [EXPORT <set>])
#   The target joins the export set <set> (default: <target>Targets), which
#   is installed with the namespace <target>::. Other targets (such as the
#   stand-in libraries calvane builds on) may join the same set beforehand.
function(ostrel_install_package target)
  cmake_parse_arguments(ARG "" "EXPORT" "HEADERS" ${ARGN})
  if(NOT ARG_EXPORT)
    set(ARG_EXPORT ${target}Targets)
  endif()
  install(TARGETS ${target} EXPORT ${ARG_EXPORT}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${ARG_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${target})

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  install(EXPORT ${ARG_EXPORT} NAMESPACE ${target}:: DESTINATION ${package_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${target}Config.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
    DESTINATION ${package_dir})

  configure_file(${PROJECT_SOURCE_DIR}/cmake/${target}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
