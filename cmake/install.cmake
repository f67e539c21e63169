# What `cmake --install` puts where: both programs, their manual pages and
# the licence. The reader library and the CMake package follow below.
install(TARGETS gurdo_mqo_to_zmd gurdo_zmd EXPORT gurdo_mqo_to_zmd_targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are made from docs/usage.md, so the page and the Markdown
# manual cannot drift apart; the build makes them (target gurdo_manpages).
find_program(QX_AWK NAMES awk mawk gawk REQUIRED)
set(QX_MAN_DIR ${PROJECT_BINARY_DIR}/docs/man)
set(QX_MAN_PAGES)
foreach(page gurdo_mqo_to_zmd gurdo_zmd)
  add_custom_command(OUTPUT ${QX_MAN_DIR}/${page}.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QX_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -DQX_AWK=${QX_AWK} -DQX_PAGE=${page} -DQX_VERSION=${PROJECT_VERSION}
      -DQX_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DQX_OUTPUT=${QX_MAN_DIR}/${page}.1
      -P ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/usage.md ${PROJECT_SOURCE_DIR}/scripts/manpage.awk
      ${PROJECT_SOURCE_DIR}/cmake/manpage.cmake
    COMMENT "Making the manual page ${page}.1 from docs/usage.md"
    VERBATIM)
  list(APPEND QX_MAN_PAGES ${QX_MAN_DIR}/${page}.1)
endforeach()
add_custom_target(gurdo_manpages ALL DEPENDS ${QX_MAN_PAGES})
install(FILES ${QX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named as Debian places a package's licence.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gurdo-mqo-to-zmd RENAME copyright)

# The reader library: one archive with everything of ours it needs, and its
# header.
install(TARGETS gurdo_zmdreader EXPORT gurdo_mqo_to_zmd_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/gurdo/zmd.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gurdo)

# The CMake package: find_package(gurdo_mqo_to_zmd) gives gurdo::zmd and the
# two programs as imported targets.
include(CMakePackageConfigHelpers)
set(QX_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/gurdo_mqo_to_zmd)
install(EXPORT gurdo_mqo_to_zmd_targets NAMESPACE gurdo:: DESTINATION ${QX_PACKAGE_DIR}
  FILE gurdo_mqo_to_zmdTargets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/gurdo_mqo_to_zmdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfig.cmake INSTALL_DESTINATION ${QX_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfig.cmake
    ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/gurdo_add_models.cmake
  DESTINATION ${QX_PACKAGE_DIR})

# pkg-config: the prefix is found from the file's own place, so the same
# file serves any install prefix and the Debian package.
file(RELATIVE_PATH QX_PC_TO_PREFIX /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" QX_PC_TO_PREFIX ${QX_PC_TO_PREFIX})
list(JOIN QX_SANITIZER_FLAGS " " QX_PC_SANITIZER_FLAGS)
configure_file(${PROJECT_SOURCE_DIR}/cmake/gurdo_zmd.pc.in ${PROJECT_BINARY_DIR}/gurdo_zmd.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/gurdo_zmd.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
