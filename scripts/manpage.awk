# Turns one program's section of docs/usage.md into its manual page, so the
# page and the Markdown manual are the same text:
#
#   LC_ALL=C awk -v page=gurdo_zmd -v version=1.0.3 -f scripts/manpage.awk docs/usage.md >gurdo_zmd.1
#
# The section runs from a line
#   <!-- man PAGE SECTION: one-line description -->
# to the next <!-- man end -->; lines between <!-- man skip --> and
# <!-- man /skip --> stay in the Markdown only. Inside, it knows the Markdown
# the manual uses: "### Title" (a page section), "#### Title" (a subsection),
# paragraphs, "- " lists whose items may start with a **term** (a tagged
# entry) and continue on indented lines, tables (each row a tagged entry,
# the header row dropped), ``` code blocks, `code`, **bold**, *italic* and
# [links](target), which keep their text only. Any other non-ASCII character
# than those mapped below stops it, so nothing reaches the page garbled.
# Plain POSIX awk: it runs with Debian's mawk as well as gawk.

function fail(message) {
  printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
  failed = 1
  exit 1
}

# Characters outside ASCII that the manual uses, as roff escapes.
function unicode(s) {
  gsub(/…/, "...", s)
  gsub(/−/, "\\-", s)
  gsub(/×/, "\\(mu", s)
  gsub(/→/, "\\(->", s)
  gsub(/≤/, "\\(<=", s)
  gsub(/≥/, "\\(>=", s)
  gsub(/—/, "\\(em", s)
  gsub(/–/, "\\(en", s)
  if (match(s, /[\200-\377]/))
    fail("a character the page generator does not know: " substr(s, RSTART, 3))
  return s
}

# Literal text: backslashes shown as such, hyphens as minus signs (so that
# options can be copied and searched for).
function literal(s) {
  gsub(/\\/, "\\e", s)
  gsub(/-/, "\\-", s)
  return unicode(s)
}

function prose(s) {
  gsub(/\\/, "\\e", s)
  while (match(s, /\*\*[^*]+\*\*/))
    s = substr(s, 1, RSTART - 1) "\\fB" substr(s, RSTART + 2, RLENGTH - 4) "\\fR" substr(s, RSTART + RLENGTH)
  while (match(s, /\*[^* ][^*]*\*/))
    s = substr(s, 1, RSTART - 1) "\\fI" substr(s, RSTART + 1, RLENGTH - 2) "\\fR" substr(s, RSTART + RLENGTH)
  if (index(s, "*"))
    fail("an asterisk outside a code span, or bold or italic around one")
  return unicode(s)
}

# One line of Markdown text: code spans bold and literal, the rest prose.
function inline(s,   out, n, i, pieces, link) {
  # Links keep their text.
  while (match(s, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(s, RSTART, RLENGTH)
    sub(/\]\(.*/, "", link)
    s = substr(s, 1, RSTART - 1) substr(link, 2) substr(s, RSTART + RLENGTH)
  }
  n = split(s, pieces, "`")
  if (n % 2 == 0)
    fail("an unclosed code span")
  out = ""
  for (i = 1; i <= n; ++i)
    out = out ((i % 2) ? prose(pieces[i]) : "\\fB" literal(pieces[i]) "\\fR")
  return out
}

# A line of output text; roff would take a leading dot or quote as a request.
function emit(s) {
  if (s ~ /^[.']/)
    s = "\\&" s
  print s
}

function trim(s) {
  sub(/^[ \t]+/, "", s)
  sub(/[ \t]+$/, "", s)
  return s
}

# A paragraph or list item is gathered whole first: a code span may go on
# over the end of a Markdown line.
function flush(   term, n) {
  if (kind == "paragraph") {
    print ".PP"
    emit(inline(text))
  } else if (kind == "item" && text ~ /^\*\*/) {
    if (!match(text, /^\*\*[^*]+\*\*/))
      fail("an unclosed **term**")
    n = RLENGTH
    print ".TP"
    emit(inline(substr(text, 3, n - 4)))
    text = trim(substr(text, n + 1))
    sub(/^: */, "", text)
    if (text != "")
      emit(inline(text))
  } else if (kind == "item") {
    print ".IP \\(bu 2"
    emit(inline(text))
  }
  kind = ""
  text = ""
}

BEGIN {
  if (page == "")
    fail("no page given (-v page=NAME)")
  inside = 0; done = 0; skipping = 0; code = 0; table = 0; kind = ""
}

done { next }

!inside {
  if ($0 ~ ("^<!-- man " page " [1-9]: .* -->$")) {
    inside = 1
    section = $0; sub("^<!-- man " page " ", "", section); sub(/:.*/, "", section)
    summary = $0; sub(/^<!-- man [^:]*: /, "", summary); sub(/ -->$/, "", summary)
    printf ".TH %s %s \"\" \"gurdo_mqo_to_zmd %s\" \"User Commands\"\n", toupper(page), section, version
    # File names and options must not be broken at a hyphen.
    print ".nh"
    print ".SH NAME"
    emit(literal(page) " \\- " prose(summary))
  }
  next
}

code {
  if ($0 ~ /^```/) {
    print ".fi"
    print ".RE"
    code = 0
  } else
    emit(literal($0))
  next
}

{ line = $0 }

line ~ /^<!-- man end -->$/ { flush(); done = 1; next }
line ~ /^<!-- man skip -->$/ { flush(); skipping = 1; next }
line ~ /^<!-- man \/skip -->$/ { skipping = 0; next }
skipping { next }

line ~ /^```/ {
  flush()
  print ".PP"
  print ".RS"
  print ".nf"
  code = 1; table = 0
  next
}

line ~ /^[ \t]*$/ { flush(); table = 0; next }

line ~ /^<!--/ { flush(); next }

line ~ /^#+ / {
  flush()
  title = line; sub(/^#+ /, "", title)
  if (line ~ /^### /)
    print ".SH " toupper(inline(title))
  else if (line ~ /^#### /)
    print ".SS " inline(title)
  else
    fail("a heading above ### inside a page")
  table = 0
  next
}

line ~ /^\|/ {
  flush()
  if (!table) {  # the header row
    table = 1
    next
  }
  if (line ~ /^\|[-:| ]+\|$/)
    next
  row = line; sub(/^\|/, "", row); sub(/\|$/, "", row)
  n = split(row, cells, "|")
  print ".TP"
  emit(inline(trim(cells[1])))
  cell = ""
  for (i = 2; i <= n; ++i)
    cell = cell (i > 2 ? " " : "") trim(cells[i])
  emit(inline(cell))
  next
}

line ~ /^- / {
  flush()
  kind = "item"
  text = trim(substr(line, 3))
  next
}

{
  # A list item's continuation, or a paragraph's next line.
  if (kind == "")
    kind = "paragraph"
  text = (text == "" ? "" : text " ") trim(line)
}

END {
  if (failed)
    exit 1
  if (!inside) {
    printf "%s: no <!-- man %s N: ... --> line\n", FILENAME, page > "/dev/stderr"
    exit 1
  }
  if (!done) {
    printf "%s: no <!-- man end --> after the page %s\n", FILENAME, page > "/dev/stderr"
    exit 1
  }
  if (code) {
    printf "%s: a code block is not closed\n", FILENAME > "/dev/stderr"
    exit 1
  }
}
