# `make package`: a Debian package of everything `cmake --install` puts in
# place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gurdo-mqo-to-zmd)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the gurdo_mqo_to_zmd authors")
set(CPACK_PACKAGE_CONTACT "the gurdo_mqo_to_zmd authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "MQO model converter to .zmd scene files, their inspector and a reader library")
set(CPACK_PACKAGE_DESCRIPTION
    "gurdo_mqo_to_zmd converts Metasequoia MQO models into compressed .zmd scene files and their text dumps; gurdo_zmd verifies, describes, dumps and previews them and converts models in batches. The static library gurdo::zmd (gurdo/zmd.h) reads scene files in other programs; the CMake package gurdo_mqo_to_zmd also brings gurdo_add_models() for game builds.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The programs' run-time libraries (zlib, the C and C++ libraries) come from
# dpkg-shlibdeps; linking gurdo::zmd also needs zlib's headers and library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zlib1g-dev")
include(CPack)
