# `make package`: three Debian packages of what `cmake --install` puts in
# place, under /usr (cmake/install.cmake names the components):
#   gurdo-mqo-to-zmd  the programs and their manual pages
#   libgurdo-zmd1     the shared reader library libgurdo_zmd.so.1
#   libgurdo-zmd-dev  its header, archive, CMake package and pkg-config file
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs library development)
set(CPACK_PACKAGE_NAME gurdo-mqo-to-zmd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the gurdo_mqo_to_zmd authors")
set(CPACK_PACKAGE_CONTACT "${QX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The programs and the shared library are stripped; the archive keeps its
# symbols, which a program's link needs.
set(CPACK_STRIP_FILES ON)
set(QX_FULL_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${QX_PACKAGE_programs})
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
# Descriptions: a summary line, then the text, whose lines CPack indents.
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "converter of MQO models to .zmd scene files, and their inspector
gurdo_mqo_to_zmd converts Metasequoia MQO models into compressed .zmd
scene files and their text dumps; gurdo_zmd verifies, describes, dumps
and previews them and converts models in batches.")
# Their run-time libraries (zlib, the C and C++ libraries) come from
# dpkg-shlibdeps.
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${QX_PACKAGE_library})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "reader library of .zmd scene files
libgurdo_zmd reads .zmd scene files, as written by gurdo_mqo_to_zmd, into
plain materials, geometries and patches, checking every block first.
.
This package holds the shared library.")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SHLIBDEPS ON)
# A shlibs file, so that packages built against the library depend on this
# version or a later one of the same SONAME, and the symbols file, which
# says the same per exported name; the trigger runs ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# size_t in a mangled name: unsigned long (m) or unsigned int (j).
set(QX_SIZE_T_MANGLED m)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(QX_SIZE_T_MANGLED j)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/libgurdo-zmd.symbols.in ${PROJECT_BINARY_DIR}/debian/symbols @ONLY)
file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/symbols ${PROJECT_BINARY_DIR}/debian/triggers)
# CPack also calls ldconfig from maintainer scripts of its own, which the
# trigger has made needless: they are taken out of the made package.
set(QX_PACKAGE_library_FILE ${QX_PACKAGE_library}_${QX_FULL_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_fixup.cmake.in ${PROJECT_BINARY_DIR}/debian/package_fixup.cmake @ONLY)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/debian/package_fixup.cmake)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${QX_PACKAGE_development})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "reader library of .zmd scene files (development files)
libgurdo_zmd reads .zmd scene files, as written by gurdo_mqo_to_zmd, into
plain materials, geometries and patches, checking every block first.
.
This package holds the header gurdo/zmd.h, the static archive, the CMake
package gurdo_mqo_to_zmd (target gurdo::zmd, and gurdo_add_models() with
the programs installed) and the pkg-config file gurdo_zmd.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${QX_PACKAGE_library} (= ${QX_FULL_VERSION}), zlib1g-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "${QX_PACKAGE_programs}")
include(CPack)
