# What `cmake --install` puts where: both programs, their manual pages and
# the licence. The reader library and the CMake package follow below.
install(TARGETS gurdo_mqo_to_zmd gurdo_zmd EXPORT gurdo_mqo_to_zmd_targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
    ${PROJECT_SOURCE_DIR}/docs/man/gurdo_mqo_to_zmd.1
    ${PROJECT_SOURCE_DIR}/docs/man/gurdo_zmd.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Named as Debian places a package's licence.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/gurdo-mqo-to-zmd RENAME copyright)
