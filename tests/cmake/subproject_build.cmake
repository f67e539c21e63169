# Run by ctest: configures the outer project of subproject/ in QX_WORK_DIR,
# builds the outer project's programs on our libraries, and reads a scene
# through gurdo::zmd. With QX_LONG_TESTS=1 it also builds our two programs
# in the outer tree and runs them. Fails with the step's output.

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
endfunction()

# The outer build's make must not hand its job settings to this one.
unset(ENV{MAKEFLAGS})
set(full OFF)
if("$ENV{QX_LONG_TESTS}" STREQUAL "1")
  set(full ON)
endif()

# No build type: the quickest compile, and the outer project's choice.
run_step("configuring the outer project"
  ${CMAKE_COMMAND} -S ${QX_OUTER_DIR} -B ${QX_WORK_DIR} -G ${QX_GENERATOR}
  -DCMAKE_C_COMPILER=${QX_C_COMPILER} -DCMAKE_CXX_COMPILER=${QX_CXX_COMPILER}
  -DQX_PROJECT_DIR=${QX_PROJECT_DIR})

set(config)
if(QX_MULTI_CONFIG)
  set(config --config Debug)
endif()
set(targets game_probe game_reader)
if(full)
  list(APPEND targets gurdo_mqo_to_zmd gurdo_zmd)
endif()
run_step("building" ${CMAKE_COMMAND} --build ${QX_WORK_DIR} ${config} -j ${QX_JOBS} --target ${targets})

# Multi-config generators put the programs in a folder per configuration.
function(program path result)
  get_filename_component(dir ${QX_WORK_DIR}/${path} DIRECTORY)
  get_filename_component(name ${path} NAME)
  if(QX_MULTI_CONFIG)
    set(${result} ${dir}/Debug/${name} PARENT_SCOPE)
  else()
    set(${result} ${dir}/${name} PARENT_SCOPE)
  endif()
endfunction()

program(game_probe probe)
run_step("running the outer project's program" ${probe})

# The scene comes from this build's converter, or in full from the one
# built in the outer tree.
set(converter ${QX_CONVERTER})
if(full)
  program(gurdo/tools/gurdo_zmd inspector)
  run_step("running gurdo_zmd --version" ${inspector} --version)
  if(NOT step_output STREQUAL "gurdo_zmd ${QX_VERSION}\n")
    message(FATAL_ERROR "gurdo_zmd --version printed '${step_output}', not 'gurdo_zmd ${QX_VERSION}'")
  endif()
  program(gurdo/converter/gurdo_mqo_to_zmd converter)
endif()
set(models ${QX_WORK_DIR}/models)
file(REMOVE_RECURSE ${models})
file(MAKE_DIRECTORY ${models})
file(COPY ${QX_PROJECT_DIR}/examples/example.mqo DESTINATION ${models})
execute_process(COMMAND ${converter} example 100 WORKING_DIRECTORY ${models}
  RESULT_VARIABLE converted OUTPUT_QUIET ERROR_QUIET)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "${converter} exited with ${converted}")
endif()
program(game_reader reader)
run_step("reading a scene through gurdo::zmd" ${reader} ${models}/example.zmd)
if(NOT step_output STREQUAL "materials 3, geometries 4\n")
  message(FATAL_ERROR "the outer project's reader printed '${step_output}'")
endif()
