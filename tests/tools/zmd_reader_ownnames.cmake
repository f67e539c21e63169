# Converts the bundled example with the built converter, then runs each
# build of zmd_reader_ownnames.cpp on it.
# cmake -DQX_CONVERTER=... -DQX_PROJECT_DIR=... -DQX_WORK_DIR=... -DQX_PROGRAMS="a;b" -P zmd_reader_ownnames.cmake
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE ${QX_WORK_DIR})
file(MAKE_DIRECTORY ${QX_WORK_DIR})
file(COPY ${QX_PROJECT_DIR}/examples/example.mqo ${QX_PROJECT_DIR}/examples/crate_normal.png
     ${QX_PROJECT_DIR}/examples/crate_specular.bmp DESTINATION ${QX_WORK_DIR})
execute_process(COMMAND ${QX_CONVERTER} example 100 WORKING_DIRECTORY ${QX_WORK_DIR}
  RESULT_VARIABLE converted OUTPUT_QUIET ERROR_QUIET)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "the converter exited with ${converted}")
endif()
foreach(program IN LISTS QX_PROGRAMS)
  execute_process(COMMAND ${program} ${QX_WORK_DIR}/example.zmd RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
  if(NOT result EQUAL 0 OR NOT out STREQUAL "own names kept\n")
    message(FATAL_ERROR "${program} exited with ${result}:\n${out}")
  endif()
endforeach()
