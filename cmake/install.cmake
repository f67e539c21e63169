# What `cmake --install` puts where, in three parts that make the three
# Debian packages (cmake/package.cmake): the programs with their manual
# pages (component programs), the shared reader library (library), and
# what a program is built against, the header, the archive, the CMake
# package and the pkg-config file (development).

# Debian and its kin keep libraries in a folder per architecture, under
# any prefix; GNUInstallDirs picks it for the prefix /usr only, and the
# package is made from a build of any prefix.
set(QX_DEFAULT_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(CMAKE_LIBRARY_ARCHITECTURE AND CMAKE_INSTALL_LIBDIR STREQUAL "lib" AND EXISTS /etc/debian_version)
  set(QX_DEFAULT_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE})
endif()
set(QX_INSTALL_LIBDIR ${QX_DEFAULT_LIBDIR} CACHE STRING
    "Where the reader library, its CMake package and pkg-config file go, under the prefix")

# Who answers for the packages, named in their control files, changelog
# and copyright file.
set(QX_PACKAGE_MAINTAINER "gurdo_mqo_to_zmd maintainers <maintainers@gurdo-mqo-to-zmd.org>" CACHE STRING
    "The packages' maintainer: a name and an address")
# The packages' names, and so their documentation folders.
set(QX_PACKAGE_programs gurdo-mqo-to-zmd)
set(QX_PACKAGE_library libgurdo-zmd${PROJECT_VERSION_MAJOR})
set(QX_PACKAGE_development libgurdo-zmd-dev)

install(TARGETS gurdo_mqo_to_zmd gurdo_zmd EXPORT gurdo_mqo_to_zmd_programs
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)

# Manual pages and the Debian changelog are installed compressed, as man
# and Debian expect, where gzip is at hand; without a timestamp, so the
# same sources make the same files.
find_program(QX_GZIP gzip)
function(qx_gzip input output)
  add_custom_command(OUTPUT ${output}
    COMMAND ${QX_GZIP} -9nc ${input} > ${output}
    DEPENDS ${input}
    VERBATIM)
endfunction()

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
  if(QX_GZIP)
    qx_gzip(${QX_MAN_DIR}/${page}.1 ${QX_MAN_DIR}/${page}.1.gz)
    list(APPEND QX_MAN_PAGES ${QX_MAN_DIR}/${page}.1.gz)
  else()
    list(APPEND QX_MAN_PAGES ${QX_MAN_DIR}/${page}.1)
  endif()
endforeach()

# The Debian changelog states the version being packaged (its upstream
# part: the package's own revision follows it).
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/changelog.Debian QX_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT QX_CHANGELOG_HEAD MATCHES "^gurdo-mqo-to-zmd \\(${PROJECT_VERSION}-[0-9]+\\) ")
  message(FATAL_ERROR "cmake/changelog.Debian begins \"${QX_CHANGELOG_HEAD}\": "
    "add an entry for version ${PROJECT_VERSION} at its top")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.Debian ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
set(QX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.Debian)
if(QX_GZIP)
  qx_gzip(${QX_CHANGELOG} ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
  set(QX_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
endif()
add_custom_target(gurdo_manpages ALL DEPENDS ${QX_MAN_PAGES} ${QX_CHANGELOG})
install(FILES ${QX_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

# Each package's licence (in Debian's machine-readable form, which keeps
# the licence's own text) and changelog, in its documentation folder.
configure_file(${PROJECT_SOURCE_DIR}/cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
foreach(component programs library development)
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${QX_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${QX_PACKAGE_${component}} COMPONENT ${component})
endforeach()

# The reader library: the shared library with its SONAME link for running
# programs, its development link, the archive and the header for building
# them.
if(TARGET gurdo_zmdreader_shared)
  install(TARGETS gurdo_zmdreader_shared EXPORT gurdo_mqo_to_zmd_targets
    LIBRARY DESTINATION ${QX_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
endif()
install(TARGETS gurdo_zmdreader EXPORT gurdo_mqo_to_zmd_targets
  ARCHIVE DESTINATION ${QX_INSTALL_LIBDIR} COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/gurdo/zmd.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gurdo
  COMPONENT development)

# The CMake package: find_package(gurdo_mqo_to_zmd) gives gurdo::zmd and,
# where the programs are installed, the two programs as imported targets
# (their file comes with them) and gurdo_add_models(). It lies under
# share/, where find_package looks also from a project that enables no
# language (and so has no architecture to look under lib/ for), as one that
# only converts models does.
include(CMakePackageConfigHelpers)
set(QX_PACKAGE_DIR ${CMAKE_INSTALL_DATAROOTDIR}/cmake/gurdo_mqo_to_zmd)
install(EXPORT gurdo_mqo_to_zmd_targets NAMESPACE gurdo:: DESTINATION ${QX_PACKAGE_DIR}
  FILE gurdo_mqo_to_zmdTargets.cmake COMPONENT development)
install(EXPORT gurdo_mqo_to_zmd_programs NAMESPACE gurdo:: DESTINATION ${QX_PACKAGE_DIR}
  FILE gurdo_mqo_to_zmdPrograms.cmake COMPONENT programs)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/gurdo_mqo_to_zmdConfig.cmake.in
  ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfig.cmake INSTALL_DESTINATION ${QX_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfig.cmake
    ${PROJECT_BINARY_DIR}/gurdo_mqo_to_zmdConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/cmake/gurdo_add_models.cmake
  DESTINATION ${QX_PACKAGE_DIR} COMPONENT development)

# pkg-config: written as it is installed, with the prefix it is installed
# under, so its flags are plain paths (-I/usr/include).
list(JOIN QX_SANITIZER_FLAGS " " QX_PC_SANITIZER_FLAGS)
install(CODE "
  set(QX_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(QX_PC_LIBDIR \"${QX_INSTALL_LIBDIR}\")
  set(QX_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(QX_PC_SANITIZER_FLAGS \"${QX_PC_SANITIZER_FLAGS}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/gurdo_zmd.pc.in\" \"${PROJECT_BINARY_DIR}/pc/gurdo_zmd.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${QX_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
       FILES \"${PROJECT_BINARY_DIR}/pc/gurdo_zmd.pc\")
" COMPONENT development)
