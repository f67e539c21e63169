# Makes the Debian package of this build with CPack, in a scratch folder,
# and checks what it holds and what it depends on.
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE ${QX_WORK_DIR})
file(MAKE_DIRECTORY ${QX_WORK_DIR})
execute_process(COMMAND cpack -G DEB -C ${QX_CONFIG} --config ${QX_BUILD_DIR}/CPackConfig.cmake -B ${QX_WORK_DIR}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB debs ${QX_WORK_DIR}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one .deb in ${QX_WORK_DIR}, found [${debs}]:\n${out}")
endif()

execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c ${debs} failed")
endif()
foreach(path
    ./usr/bin/gurdo_mqo_to_zmd
    ./usr/bin/gurdo_zmd
    ./usr/share/man/man1/gurdo_mqo_to_zmd.1
    ./usr/share/man/man1/gurdo_zmd.1
    ./usr/share/doc/gurdo-mqo-to-zmd/copyright
    ./usr/include/gurdo/zmd.h
    ./usr/lib/libgurdo_zmd.a
    ./usr/lib/pkgconfig/gurdo_zmd.pc
    ./usr/lib/cmake/gurdo_mqo_to_zmd/gurdo_mqo_to_zmdConfig.cmake
    ./usr/lib/cmake/gurdo_mqo_to_zmd/gurdo_mqo_to_zmdConfigVersion.cmake
    ./usr/lib/cmake/gurdo_mqo_to_zmd/gurdo_mqo_to_zmdTargets.cmake
    ./usr/lib/cmake/gurdo_mqo_to_zmd/gurdo_add_models.cmake)
  string(REGEX MATCH " ${path}\n" found "${listing}")
  if(NOT found)
    message(FATAL_ERROR "${path} is not in the package:\n${listing}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -f ${debs} Package Version Depends OUTPUT_VARIABLE fields)
foreach(wanted "Package: gurdo-mqo-to-zmd\n" "Version: ${QX_VERSION}\n" "zlib1g" "libstdc++6")
  string(FIND "${fields}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected ${wanted} in the package's fields:\n${fields}")
  endif()
endforeach()
