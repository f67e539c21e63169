# scripts/manpage.awk on small pieces of Markdown: what roff would misread
# (a leading dot, a backslash, a hyphen in an option) comes out escaped, the
# Markdown the manual uses becomes the right requests, and what it cannot
# render stops it with the line's number instead of reaching the page.
cmake_minimum_required(VERSION 3.21)

file(REMOVE_RECURSE ${QX_WORK_DIR})
file(MAKE_DIRECTORY ${QX_WORK_DIR})
set(ENV{LC_ALL} C)
set(failures "")

# The page "t" made from BODY, between the markers docs/usage.md uses.
function(generate name body)
  set(markdown "# Manual\n\nBefore the page.\n\n<!-- man t 1: a test page -->\n${body}\n<!-- man end -->\nAfter.\n")
  if(body MATCHES "^NOEND:")
    string(REGEX REPLACE "^NOEND:" "" body "${body}")
    set(markdown "<!-- man t 1: a test page -->\n${body}\n")
  endif()
  file(WRITE ${QX_WORK_DIR}/${name}.md "${markdown}")
  execute_process(COMMAND ${QX_AWK} -v page=t -v version=9.9 -f ${QX_SOURCE_DIR}/scripts/manpage.awk
      ${QX_WORK_DIR}/${name}.md
    OUTPUT_VARIABLE roff ERROR_VARIABLE errors RESULT_VARIABLE result)
  set(roff "${roff}" PARENT_SCOPE)
  set(errors "${errors}" PARENT_SCOPE)
  set(result "${result}" PARENT_SCOPE)
endfunction()

# Each EXPECTED piece of roff appears in the page made from BODY.
function(expect_page name body)
  generate(${name} "${body}")
  if(NOT result EQUAL 0)
    string(APPEND failures "${name}: the generator failed: ${errors}\n")
  endif()
  foreach(expected IN LISTS ARGN)
    string(FIND "${roff}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND failures "${name}: expected\n${expected}\nin\n${roff}\n")
    endif()
  endforeach()
  foreach(outside "Before the page" "After.")
    string(FIND "${roff}" "${outside}" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "${name}: text outside the markers reached the page:\n${roff}\n")
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The generator refuses BODY, naming the line with MESSAGE.
function(expect_failure name body message)
  generate(${name} "${body}")
  if(result EQUAL 0 OR NOT errors MATCHES "${name}\\.md:?[0-9]*: .*${message}")
    string(APPEND failures "${name}: expected a failure \"${message}\", got exit ${result}: ${errors}\n${roff}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_page(header "### Synopsis\n\ntext"
  ".TH T 1 \"\" \"gurdo_mqo_to_zmd 9.9\" \"User Commands\"\n.nh\n.SH NAME\nt \\- a test page\n.SH SYNOPSIS\n.PP\ntext\n")
expect_page(escapes [=[.zmd files and 'quoted' at the start, \n in prose, `a\b --x -o`
```
.SH not a request
'also not
```]=]
  "\n\\&.zmd files and 'quoted' at the start, \\en in prose, \\fBa\\eb \\-\\-x \\-o\\fR\n"
  "\n.PP\n.RS\n.nf\n\\&.SH not a request\n\\&'also not\n.fi\n.RE\n")
expect_page(joined "a `code that\ngoes on` and **bold** and *this*\nnext line\n\nsecond"
  "\n.PP\na \\fBcode that goes on\\fR and \\fBbold\\fR and \\fIthis\\fR next line\n.PP\nsecond\n")
expect_page(lists "- **`-o OUT`**: dump: write to `OUT`\n  over two lines\n- plain item\n#### Sub"
  "\n.TP\n\\fB\\-o OUT\\fR\ndump: write to \\fBOUT\\fR over two lines\n.IP \\(bu 2\nplain item\n.SS Sub\n")
expect_page(table "| code | meaning |\n|---|---|\n| 0 | all `ok` |\n| 1 | failed |"
  "\n.TP\n0\nall \\fBok\\fR\n.TP\n1\nfailed\n")
expect_page(skipped "see [the library](library.md#x) and [`gurdo_zmd`](#y)\n<!-- man skip -->\n![picture](p.png)\n<!-- man /skip -->\nafter"
  "\nsee the library and \\fBgurdo_zmd\\fR\n.PP\nafter\n")
expect_page(characters "a ≤ b ≥ c × d → e − f … g – h — i"
  "\na \\(<= b \\(>= c \\(mu d \\(-> e \\- f ... g \\(en h \\(em i\n")

expect_failure(unknown "a name with é in it" "does not know")
expect_failure(unclosed "a `code span" "unclosed code span")
expect_failure(asterisk "**bold around `code`**" "asterisk")
expect_failure(heading "## Too high" "heading above ###")
expect_failure(noend "NOEND:text" "no <!-- man end -->")

if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
