# Makes one manual page from docs/usage.md with scripts/manpage.awk; run at
# build time as
#   cmake -DQX_AWK=awk -DQX_PAGE=gurdo_zmd -DQX_VERSION=1.0.3
#         -DQX_SOURCE_DIR=<checkout> -DQX_OUTPUT=<page.1> -P cmake/manpage.cmake
# The page is written beside its place and renamed over it only when the
# generator succeeded, so a failed run never leaves a page the build takes
# for up to date.
cmake_minimum_required(VERSION 3.21)

# Byte for byte: the generator maps the few non-ASCII characters itself.
set(ENV{LC_ALL} C)
execute_process(
  COMMAND ${QX_AWK} -v page=${QX_PAGE} -v version=${QX_VERSION}
    -f ${QX_SOURCE_DIR}/scripts/manpage.awk ${QX_SOURCE_DIR}/docs/usage.md
  OUTPUT_FILE ${QX_OUTPUT}.part
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${QX_OUTPUT}.part)
  message(FATAL_ERROR "the manual page ${QX_PAGE} could not be made from docs/usage.md:\n${errors}")
endif()
file(RENAME ${QX_OUTPUT}.part ${QX_OUTPUT})
