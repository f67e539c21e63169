# Builds examples/reader against an installed reader library, as another
# project would, in each way it may: CMake with gurdo::zmd shared (the
# default) and static (GURDO_ZMD_STATIC), and pkg-config; then checks that
# each build links what it should and that all read a converted model (from
# its path and from memory) and a damaged copy the same, as the installed
# gurdo_zmd verify does. Included by the install tests, which define
# expect(), expect_text() and the variables below.
#   QX_PROJECT_DIR, QX_WORK_DIR, QX_CXX_COMPILER, QX_CONFIG
#   reader_prefix   where the package is installed (/usr or a scratch prefix)
#   reader_libdir   its library folder, relative to the prefix
#   reader_bin      the folder of the installed programs

set(model ${QX_WORK_DIR}/model)
file(REMOVE_RECURSE ${model})
file(MAKE_DIRECTORY ${model})
file(COPY ${QX_PROJECT_DIR}/examples/example.mqo ${QX_PROJECT_DIR}/examples/crate_normal.png
     ${QX_PROJECT_DIR}/examples/crate_specular.bmp DESTINATION ${model})
execute_process(COMMAND ${reader_bin}/gurdo_mqo_to_zmd example 100 WORKING_DIRECTORY ${model}
  RESULT_VARIABLE converted OUTPUT_QUIET ERROR_QUIET)
if(NOT converted EQUAL 0)
  message(FATAL_ERROR "the installed converter exited with ${converted}")
endif()
# The first 300 bytes: a file cut short.
execute_process(COMMAND head -c 300 ${model}/example.zmd OUTPUT_FILE ${model}/damaged.zmd)
expect(1 verified ${reader_bin}/gurdo_zmd verify ${model}/damaged.zmd)

# Whether a program needs the shared library to run.
function(expect_needs program wanted)
  expect(0 dynamic readelf -d ${program})
  string(FIND "${dynamic}" "[libgurdo_zmd.so.1]" at)
  if(wanted AND at EQUAL -1)
    message(FATAL_ERROR "${program} does not need libgurdo_zmd.so.1:\n${dynamic}")
  elseif(NOT wanted AND NOT at EQUAL -1)
    message(FATAL_ERROR "${program}, linked with the archive, needs libgurdo_zmd.so.1:\n${dynamic}")
  endif()
endfunction()

# Runs one build of the reader on the model and the damaged copy.
function(expect_reads program)
  expect(0 read ${program} ${model}/example.zmd)
  expect_text("${read}" "materials 3\n  0 crate  diffuse=crate_color  normal=crate_normal  specular=crate_specular\n")
  expect_text("${read}" "geometries 4\n")
  expect_text("${read}" "vertices 66, triangles 22\nbounding box (-80 -80 -20) to (80 80 130)\n")
  expect(0 frommemory ${program} --memory ${model}/example.zmd)
  if(NOT frommemory STREQUAL read)
    message(FATAL_ERROR "${program} reads from memory\n${frommemory}\nwhere from the file\n${read}")
  endif()
  expect(1 damaged ${program} ${model}/damaged.zmd)
  if(NOT damaged STREQUAL verified)
    message(FATAL_ERROR "${program} says\n${damaged}\nwhere gurdo_zmd verify says\n${verified}")
  endif()
  expect_text("${damaged}" ": damaged: ")
  set(read "${read}" PARENT_SCOPE)
endfunction()

set(reader_configure -G Ninja -DCMAKE_CXX_COMPILER=${QX_CXX_COMPILER} -DCMAKE_BUILD_TYPE=${QX_CONFIG})
if(NOT reader_prefix STREQUAL "/usr")
  list(APPEND reader_configure -DCMAKE_PREFIX_PATH=${reader_prefix})
endif()
foreach(form shared static)
  set(build ${QX_WORK_DIR}/reader-${form})
  file(REMOVE_RECURSE ${build})
  set(options)
  if(form STREQUAL "static")
    set(options -DGURDO_ZMD_STATIC=ON)
  endif()
  expect(0 out ${CMAKE_COMMAND} -S ${QX_PROJECT_DIR}/examples/reader -B ${build} ${reader_configure} ${options})
  expect(0 out ${CMAKE_COMMAND} --build ${build})
  if(form STREQUAL "shared")
    expect_needs(${build}/zmd_reader TRUE)
  else()
    expect_needs(${build}/zmd_reader FALSE)
  endif()
  expect_reads(${build}/zmd_reader)
  set(read_${form} "${read}")
endforeach()
if(NOT read_static STREQUAL read_shared)
  message(FATAL_ERROR "linked with the archive, the reader says\n${read_static}\ninstead of\n${read_shared}")
endif()

# The same program through pkg-config: plain paths, the shared library.
set(ENV{PKG_CONFIG_PATH} ${reader_prefix}/${reader_libdir}/pkgconfig)
expect(0 cflags pkg-config --cflags-only-I --keep-system-cflags gurdo_zmd)
string(FIND "${cflags}" "-I${reader_prefix}/include" at)
if(NOT at EQUAL 0 OR cflags MATCHES "/\\.\\./")
  message(FATAL_ERROR "pkg-config --cflags gurdo_zmd says [${cflags}], not -I${reader_prefix}/include")
endif()
expect(0 flags pkg-config --cflags --libs gurdo_zmd)
separate_arguments(flags UNIX_COMMAND "${flags}")
set(rpath)
if(NOT reader_prefix STREQUAL "/usr")
  set(rpath -Wl,-rpath,${reader_prefix}/${reader_libdir})
endif()
expect(0 out ${QX_CXX_COMPILER} -std=c++17 ${QX_PROJECT_DIR}/examples/reader/main.cpp ${flags} ${rpath}
  -o ${QX_WORK_DIR}/reader_pc)
expect_needs(${QX_WORK_DIR}/reader_pc TRUE)
expect_reads(${QX_WORK_DIR}/reader_pc)
if(NOT read STREQUAL read_shared)
  message(FATAL_ERROR "built through pkg-config, the reader says\n${read}\ninstead of\n${read_shared}")
endif()
