# Installs the build into a scratch prefix, then as another project would:
# builds examples/reader against it (CMake, shared and static, and
# pkg-config) and reads a converted model and a damaged copy; builds a copy
# of examples/pipeline with Ninja and checks what each rebuild runs.
cmake_minimum_required(VERSION 3.21)

set(prefix ${QX_WORK_DIR}/prefix)
file(REMOVE_RECURSE ${QX_WORK_DIR})
file(MAKE_DIRECTORY ${QX_WORK_DIR})

# Runs a command; fails the test unless it exits with `code`. Its standard
# output and error, together, go to `out`.
function(expect code out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text
    WORKING_DIRECTORY ${QX_WORK_DIR})
  if(NOT result STREQUAL code)
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "${line}\nexited with ${result}, not ${code}:\n${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_text text wanted)
  string(FIND "${text}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected\n${wanted}\nin\n${text}")
  endif()
endfunction()

# ---- install ----
expect(0 out ${CMAKE_COMMAND} --install ${QX_BUILD_DIR} --config ${QX_CONFIG} --prefix ${prefix})
set(configure -G Ninja -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${QX_CXX_COMPILER}
    -DCMAKE_BUILD_TYPE=${QX_CONFIG})

# ---- examples/reader ----
set(reader_prefix ${prefix})
set(reader_libdir ${QX_LIBDIR})
set(reader_bin ${prefix}/bin)
include(${CMAKE_CURRENT_LIST_DIR}/reader_builds.cmake)

# ---- examples/pipeline ----
set(source ${QX_WORK_DIR}/pipeline)
set(build ${QX_WORK_DIR}/pipeline-build)
file(COPY ${QX_PROJECT_DIR}/examples/pipeline/ DESTINATION ${source})
expect(0 out ${CMAKE_COMMAND} -S ${source} -B ${build} ${configure})

# Builds, and fails unless exactly the models named were converted.
function(build_converts)
  expect(0 log ${CMAKE_COMMAND} --build ${build})
  string(REGEX MATCHALL "Converting [a-z]+\\.mqo" steps "${log}")
  set(wanted)
  foreach(name IN LISTS ARGN)
    list(APPEND wanted "Converting ${name}.mqo")
  endforeach()
  list(SORT steps)
  if(NOT "${steps}" STREQUAL "${wanted}")
    message(FATAL_ERROR "expected the build to convert [${ARGN}]; it ran [${steps}]:\n${log}")
  endif()
  set(log "${log}" PARENT_SCOPE)
endfunction()

build_converts(crate plank wedge)
foreach(name crate plank wedge)
  expect(0 out ${prefix}/bin/gurdo_zmd verify ${build}/models_zmd/${name}.zmd)
endforeach()
build_converts()
expect_text("${log}" "no work to do")

# Ninja compares times: make sure the touched file is newer.
execute_process(COMMAND sleep 1)
file(TOUCH ${source}/models/plank.mqo)
build_converts(plank)
build_converts()

execute_process(COMMAND sleep 1)
file(WRITE ${source}/models/crate_bump.bmp "a bump map")
build_converts(crate)
build_converts()
expect(0 out ${prefix}/bin/gurdo_zmd info ${build}/models_zmd/crate.zmd)
expect_text("${out}" "normal=crate_normal")
