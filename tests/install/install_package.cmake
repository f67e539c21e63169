# Makes the three Debian packages of this build with CPack, in a scratch
# folder, and checks what each holds and depends on, the shared library's
# exported names against its symbols file, and lintian's verdict where
# lintian is installed. Then, as root on a machine where none of them is
# installed yet, installs them with apt, builds examples/reader against
# them (CMake, shared and static, and pkg-config), and removes them again.
cmake_minimum_required(VERSION 3.21)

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

expect(0 out cpack -G DEB -C ${QX_CONFIG} --config ${QX_BUILD_DIR}/CPackConfig.cmake -B ${QX_WORK_DIR})
set(version ${QX_VERSION}-1)
set(lib usr/lib/${QX_ARCH})
set(share usr/share/cmake/gurdo_mqo_to_zmd)
set(programs gurdo-mqo-to-zmd)
set(library libgurdo-zmd1)
set(development libgurdo-zmd-dev)
set(debs)
foreach(package ${programs} ${library} ${development})
  set(deb_${package} ${QX_WORK_DIR}/${package}_${version}_${QX_DEBARCH}.deb)
  if(NOT EXISTS ${deb_${package}})
    file(GLOB made ${QX_WORK_DIR}/*.deb)
    message(FATAL_ERROR "no ${deb_${package}}; cpack made [${made}]:\n${out}")
  endif()
  list(APPEND debs ${deb_${package}})
endforeach()

# What each package holds: every file listed, and nothing else but folders.
string(TOLOWER "${QX_CONFIG}" config)
set(files_${programs}
    usr/bin/gurdo_mqo_to_zmd
    usr/bin/gurdo_zmd
    usr/share/man/man1/gurdo_mqo_to_zmd.1.gz
    usr/share/man/man1/gurdo_zmd.1.gz
    ${share}/gurdo_mqo_to_zmdPrograms.cmake
    ${share}/gurdo_mqo_to_zmdPrograms-${config}.cmake)
set(files_${library}
    ${lib}/libgurdo_zmd.so.${QX_VERSION}
    ${lib}/libgurdo_zmd.so.1)
set(files_${development}
    usr/include/gurdo/zmd.h
    ${lib}/libgurdo_zmd.a
    ${lib}/libgurdo_zmd.so
    ${lib}/pkgconfig/gurdo_zmd.pc
    ${share}/gurdo_mqo_to_zmdConfig.cmake
    ${share}/gurdo_mqo_to_zmdConfigVersion.cmake
    ${share}/gurdo_mqo_to_zmdTargets.cmake
    ${share}/gurdo_mqo_to_zmdTargets-${config}.cmake
    ${share}/gurdo_add_models.cmake)
foreach(package ${programs} ${library} ${development})
  list(APPEND files_${package} usr/share/doc/${package}/copyright usr/share/doc/${package}/changelog.Debian.gz)
  expect(0 listing dpkg-deb -c ${deb_${package}})
  string(REPLACE "\n" ";" lines "${listing}")
  set(held)
  foreach(line IN LISTS lines)
    if(line MATCHES " \\./([^ ]*[^/ ])( -> .*)?$")
      list(APPEND held ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(SORT held)
  list(SORT files_${package})
  if(NOT "${held}" STREQUAL "${files_${package}}")
    message(FATAL_ERROR "${package} holds\n${held}\ninstead of\n${files_${package}}\n${listing}")
  endif()
endforeach()

# Control fields: a maintainer with an address, the development package
# tied to this very library, the library's dependencies from
# dpkg-shlibdeps, its shlibs and symbols.
foreach(package ${programs} ${library} ${development})
  expect(0 fields dpkg-deb -f ${deb_${package}} Package Version Maintainer Depends)
  expect_text("${fields}" "Package: ${package}\nVersion: ${version}\n")
  if(NOT fields MATCHES "Maintainer: [^<\n]+ <[^@>\n]+@[^>\n]+>\n")
    message(FATAL_ERROR "${package} names no maintainer with an address:\n${fields}")
  endif()
  set(fields_${package} "${fields}")
endforeach()
foreach(wanted "zlib1g" "libstdc++6")
  expect_text("${fields_${programs}}" "${wanted}")
  expect_text("${fields_${library}}" "${wanted}")
endforeach()
expect_text("${fields_${development}}" "Depends: ${library} (= ${version}), zlib1g-dev\n")

set(control ${QX_WORK_DIR}/control)
expect(0 out dpkg-deb -e ${deb_${library}} ${control})
file(READ ${control}/shlibs shlibs)
expect_text("${shlibs}" "libgurdo_zmd 1 ${library} (>= ${version})")
file(READ ${control}/triggers triggers)
expect_text("${triggers}" "activate-noawait ldconfig")
foreach(script postinst postrm)
  if(EXISTS ${control}/${script})
    message(FATAL_ERROR "${library} has a ${script}; its ldconfig trigger is all it needs")
  endif()
endforeach()

# The symbols file names exactly what the library exports.
set(tree ${QX_WORK_DIR}/tree)
expect(0 out dpkg-deb -x ${deb_${library}} ${tree})
expect(0 exported nm -D --defined-only ${tree}/${lib}/libgurdo_zmd.so.${QX_VERSION})
string(REPLACE "\n" ";" lines "${exported}")
set(exported)
foreach(line IN LISTS lines)
  if(line MATCHES " ([^ ]+)$")
    # The version's own name, as dpkg writes it: NAME@NAME.
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "@")
      set(name ${name}@${name})
    endif()
    string(REPLACE "@@" "@" name ${name})
    list(APPEND exported ${name})
  endif()
endforeach()
file(STRINGS ${control}/symbols symbols REGEX "^ ")
string(REGEX REPLACE " ([^ ;]+) [^;]+" "\\1" symbols "${symbols}")
list(SORT exported)
list(SORT symbols)
if(NOT "${exported}" STREQUAL "${symbols}")
  message(FATAL_ERROR "libgurdo_zmd.so exports\n${exported}\nbut its symbols file names\n${symbols}")
endif()
# Stripped: no symbol table beyond the dynamic one, no debugging sections.
expect(0 out dpkg-deb -x ${deb_${programs}} ${tree})
foreach(binary ${lib}/libgurdo_zmd.so.${QX_VERSION} usr/bin/gurdo_mqo_to_zmd usr/bin/gurdo_zmd)
  expect(0 sections readelf -S ${tree}/${binary})
  if(sections MATCHES "\\.symtab|\\.debug_")
    message(FATAL_ERROR "${binary} is not stripped:\n${sections}")
  endif()
endforeach()

# lintian: no error, and no warning but the one every package has that is
# not an upload to Debian, whose first changelog entry closes no bug of
# Debian's (initial-upload-closes-no-bugs).
find_program(lintian lintian)
if(lintian)
  execute_process(COMMAND ${lintian} --no-cfg ${debs} OUTPUT_VARIABLE verdict ERROR_VARIABLE verdict)
  string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" complaints "${verdict}")
  list(FILTER complaints EXCLUDE REGEX ": initial-upload-closes-no-bugs ")
  if(complaints)
    message(FATAL_ERROR "lintian:\n${verdict}")
  endif()
else()
  message(STATUS "lintian is not installed (scripts/deps.sh package installs it); its check is left out")
endif()

# ---- installed with apt, used, removed ----
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
find_program(apt apt-get)
set(installed)
foreach(package ${programs} ${library} ${development})
  execute_process(COMMAND dpkg-query -W -f=\${Status} ${package} OUTPUT_VARIABLE status ERROR_QUIET)
  if(status MATCHES "installed")
    list(APPEND installed ${package})
  endif()
endforeach()
if(NOT uid STREQUAL "0" OR NOT apt OR installed)
  # A machine's own installation is never touched.
  message("SKIPPED the installation with apt: it takes root, apt-get and none of the three installed "
          "(installed: [${installed}])")
  return()
endif()

set(ENV{DEBIAN_FRONTEND} noninteractive)
set(apt_options -y -q -o DPkg::Lock::Timeout=600)
expect(0 out ${apt} install ${apt_options} --no-install-recommends ${debs})
# Whatever goes wrong from here, the packages are removed again.
function(remove_packages)
  execute_process(COMMAND ${apt} purge ${apt_options} ${programs} ${library} ${development}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "apt-get purge failed:\n${out}")
  endif()
endfunction()
set(reader_prefix /usr)
set(reader_libdir lib/${QX_ARCH})
set(reader_bin /usr/bin)
set(QX_WORK_DIR ${QX_WORK_DIR}/installed)
file(MAKE_DIRECTORY ${QX_WORK_DIR})
# reader_builds fails with FATAL_ERROR: it runs in a child so that the
# packages are removed after a failure too.
file(WRITE ${QX_WORK_DIR}/check.cmake "
function(expect code out)
  execute_process(COMMAND \${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text
    WORKING_DIRECTORY ${QX_WORK_DIR})
  if(NOT result STREQUAL code)
    list(JOIN ARGN \" \" line)
    message(FATAL_ERROR \"\${line}\\nexited with \${result}, not \${code}:\\n\${text}\")
  endif()
  set(\${out} \"\${text}\" PARENT_SCOPE)
endfunction()
function(expect_text text wanted)
  string(FIND \"\${text}\" \"\${wanted}\" at)
  if(at EQUAL -1)
    message(FATAL_ERROR \"expected\\n\${wanted}\\nin\\n\${text}\")
  endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/reader_builds.cmake)
")
execute_process(COMMAND ${CMAKE_COMMAND} -DQX_PROJECT_DIR=${QX_PROJECT_DIR} -DQX_WORK_DIR=${QX_WORK_DIR}
    -DQX_CXX_COMPILER=${QX_CXX_COMPILER} -DQX_CONFIG=${QX_CONFIG} -Dreader_prefix=${reader_prefix}
    -Dreader_libdir=${reader_libdir} -Dreader_bin=${reader_bin} -P ${QX_WORK_DIR}/check.cmake
  RESULT_VARIABLE built OUTPUT_VARIABLE builtout ERROR_VARIABLE builtout)
remove_packages()
if(NOT built EQUAL 0)
  message(FATAL_ERROR "against the installed packages:\n${builtout}")
endif()
foreach(path /usr/bin/gurdo_zmd /${lib}/libgurdo_zmd.so.1 /usr/include/gurdo/zmd.h /${share} /usr/share/doc/${library})
  if(EXISTS ${path})
    message(FATAL_ERROR "${path} is left after the packages were removed")
  endif()
endforeach()
