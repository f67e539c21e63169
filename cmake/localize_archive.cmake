# Makes every name of the reader's archive local but gurdo's own: its
# objects are linked into one relocatable object, in which the calls
# between them are already bound, and then the names are made local, so a
# program may define the same names (or link another library that does)
# and each side calls its own.
# cmake -DQX_ARCHIVE=lib.a -DQX_LINKER=ld -DQX_OBJCOPY=objcopy -DQX_AR=ar -P localize_archive.cmake
cmake_minimum_required(VERSION 3.21)

get_filename_component(name ${QX_ARCHIVE} NAME_WE)
get_filename_component(folder ${QX_ARCHIVE} DIRECTORY)
set(object ${folder}/${name}.localized.o)
set(archive ${folder}/${name}.localized.a)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    # Left as it is, the archive would pass for up to date next time.
    file(REMOVE ${QX_ARCHIVE} ${object} ${archive})
    list(JOIN ARGN " " line)
    message(FATAL_ERROR "${line}\nfailed (${result}):\n${out}")
  endif()
endfunction()

# Section groups (inline functions, templates) are resolved here: a group
# left in the object would be matched by name with the program's own copy
# at the final link, and ours, whose names are then local, dropped.
run(${QX_LINKER} -r --force-group-allocation -o ${object} --whole-archive ${QX_ARCHIVE})
run(${QX_OBJCOPY} --wildcard --keep-global-symbol=_ZN5gurdo* --keep-global-symbol=_ZNK5gurdo*
    --keep-global-symbol=gurdo_* ${object})
file(REMOVE ${archive})
run(${QX_AR} qc ${archive} ${object})
run(${QX_AR} s ${archive})
file(RENAME ${archive} ${QX_ARCHIVE})
file(REMOVE ${object})
