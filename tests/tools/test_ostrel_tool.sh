#!/usr/bin/env bash
# Runs the built `ostrel` tool on the bundled sample, on hostile and broken
# inputs, and on its command line, and checks what it prints and returns.
# Usage: test_ostrel_tool.sh PATH_TO_OSTREL
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"

# block FILE HEADER: the line HEADER and the lines after it that are indented deeper.
block() {
    awk -v header="$2" '
        found && match($0, /^ */) && RLENGTH <= depth { exit }
        found { print }
        !found && $0 == header { found = 1; print; match($0, /^ */); depth = RLENGTH }
    ' "$1"
}

# expect_block NAME FILE HEADER, expected lines on stdin.
expect_block() {
    local name=$1 file=$2 header=$3
    if ! diff <(cat) <(block "$file" "$header") >"$work/diff"; then
        fail "$name: the block under '$header' differs (< expected, > actual):"
        cat "$work/diff" >&2
    fi
}

sample_dir=$(cd "$(dirname "$tool")/../share/ostrel" 2>/dev/null && pwd -P)
[ -n "$sample_dir" ] || { echo "FAIL: no sample directory next to $tool" >&2; exit 1; }
descriptor=$sample_dir/graph_descriptor.xml
settings=$sample_dir/graph_settings.xml

# --- The bundled sample, read without naming a file. ---------------------
run dump
if [ "$rc" -ne 0 ] || [ -s "$work/err" ]; then
    fail "dump of the sample: status $rc, or messages on stderr"
    show
fi
cp "$work/out" "$work/sample.out"
headers=$(grep '^# ' "$work/sample.out")
[ "$headers" = "# $descriptor"$'\n'"# $settings" ] ||
    fail "dump of the sample: expected the descriptor then the settings, got headers: $headers"

# Typed values, key order and indentation of one descriptor node.
expect_block "sample descriptor" "$work/sample.out" '  sensor [type "source", name "sensor"]' <<'EOF'
  sensor [type "source", name "sensor"]
    content_type = "pixel_data"
    name = "sensor"
    pixel_array
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
    binner
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      h_factor = 1 (int)
      v_factor = 1 (int)
    scaler
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      num_factor = 1 (int)
      denom_factor = 1 (int)
    type = "source"
    port_0 [type "port", name "port_0"]
      format = "BGGR_10"
      name = "port_0"
      type = "port"
      bpp = 10 (int)
      direction = 1 (int)
      id = 0 (int)
    stream_id = 0 (int)
EOF

# The settings' sensor modes: unnamed nodes, integers from settings files.
expect_block "sample settings" "$work/sample.out" 'sensor_modes' <<'EOF'
sensor_modes
  sensor_type = "raw_bayer"
  pdaf_type = "none"
  sensor_mode [name "0"]
    name = "0"
    pixel_array
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
    binner
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      h_factor = 1 (int)
      v_factor = 1 (int)
    scaler
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      num_factor = 1 (int)
      denom_factor = 1 (int)
    fps = 30 (int)
    height = 3120 (int)
    width = 4208 (int)
  sensor_mode [name "1"]
    name = "1"
    pixel_array
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
    binner
      input
        bottom = 0 (int)
        height = 3120 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4208 (int)
      output
        bottom = 0 (int)
        height = 1560 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 2104 (int)
      h_factor = 2 (int)
      v_factor = 2 (int)
    scaler
      input
        bottom = 0 (int)
        height = 1560 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 2104 (int)
      output
        bottom = 0 (int)
        height = 1560 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 2104 (int)
      num_factor = 1 (int)
      denom_factor = 1 (int)
    fps = 60 (int)
    height = 1560 (int)
    width = 2104 (int)
  sensor_mode [name "2"]
    name = "2"
    pixel_array
      input
        bottom = 390 (int)
        height = 3120 (int)
        left = 24 (int)
        right = 24 (int)
        top = 390 (int)
        width = 4208 (int)
      output
        bottom = 390 (int)
        height = 2340 (int)
        left = 24 (int)
        right = 24 (int)
        top = 390 (int)
        width = 4160 (int)
    binner
      input
        bottom = 0 (int)
        height = 2340 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 4160 (int)
      output
        bottom = 0 (int)
        height = 1170 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 2080 (int)
      h_factor = 2 (int)
      v_factor = 2 (int)
    scaler
      input
        bottom = 0 (int)
        height = 1170 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 2080 (int)
      output
        bottom = 0 (int)
        height = 1080 (int)
        left = 0 (int)
        right = 0 (int)
        top = 0 (int)
        width = 1920 (int)
      num_factor = 12 (int)
      denom_factor = 13 (int)
    fps = 60 (int)
    height = 1080 (int)
    width = 1920 (int)
EOF

for line in 'version = "ZELU6-r2"' 'version = "ZELU6-r2.1"' 'graphs' '  graph' '    id = 101 (int)' \
    '      static = "true"' 'settings' '  key = 2 (int)' '  description = "binned preview 1280x960, still off"'; do
    grep -qxF -- "$line" "$work/sample.out" || fail "dump of the sample: no line '$line'"
done
# Attribute names the library does not know all land under `na`: the sample
# must use known names only.
grep -nE '^ *na = ' "$work/sample.out" >&2 && fail "dump of the sample: attributes stored under 'na' (listed above)"

# --- A named file, plain and gzip-compressed, gives the same tree. --------
run dump "$descriptor"
[ "$rc" -eq 0 ] || { fail "dump $descriptor: status $rc"; show; }
tail -n +2 "$work/out" >"$work/plain.tree"
gzip -c "$descriptor" >"$work/descriptor.xml.gz"
run dump "$work/descriptor.xml.gz"
if [ "$rc" -ne 0 ] || [ "$(head -n 1 "$work/out")" != "# $work/descriptor.xml.gz" ]; then
    fail "dump of the gzip copy: status $rc or wrong header"
    show
fi
tail -n +2 "$work/out" >"$work/gz.tree"
[ -s "$work/plain.tree" ] && cmp -s "$work/plain.tree" "$work/gz.tree" ||
    fail "dump of the gzip copy differs from the plain file"

# --- Upper-case extensions and standard input give the same tree too. -----
cp "$descriptor" "$work/DESCRIPTOR.XML"
gzip -c "$descriptor" >"$work/DESCRIPTOR.XML.GZ"
for source in "$work/DESCRIPTOR.XML" "$work/DESCRIPTOR.XML.GZ" "-<$descriptor" "-<$work/descriptor.xml.gz"; do
    if [ "${source#-<}" != "$source" ]; then
        "$tool" dump - <"${source#-<}" >"$work/out" 2>"$work/err"
        rc=$?
        header="# standard input"
    else
        run dump "$source"
        header="# $source"
    fi
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || [ "$(head -n 1 "$work/out")" != "$header" ] ||
        ! cmp -s "$work/plain.tree" <(tail -n +2 "$work/out"); then
        fail "dump of $source: want status 0, the header '$header' and the same tree as the plain file"
        show
    fi
done
# Standard input is read once; a second '-' is refused, the first still dumped.
"$tool" dump - - <"$descriptor" >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -ne 1 ] || [ "$(cat "$work/err")" != "ostrel: standard input: already read; standard input can be named once" ] ||
    ! grep -qxF '# standard input' "$work/out"; then
    fail "dump - -: want one dump, then one refusal"
    show
fi
# What cannot be loaded from standard input is told like a file's cause;
# the messages of -v name standard input, not a temporary copy.
printf '<graph_settings version="1">\n  <settings key="1">\n</graph_settings>\n' |
    "$tool" -v dump - >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -ne 1 ] || [ "$(tail -n 1 "$work/err")" != "ostrel: standard input: malformed XML: mismatched tag at line 3, column 3" ] ||
    grep -q 'ostrel-' "$work/err"; then
    fail "dump - of a malformed document: want the cause, named after standard input"
    show
fi
"$tool" dump - </dev/null >"$work/out" 2>"$work/err"
[ "$?" -eq 1 ] && [ "$(cat "$work/err")" = "ostrel: standard input: empty input" ] ||
    { fail "dump - of nothing: want 'empty input'"; show; }

# An endless standard input is streamed to the temporary copy, never held,
# and refused past the bound a compressed graph file has (1 GiB), as a FILE
# operand and as an option's FILE alike: one line, status 1, memory far
# below the bound, and no temporary copy left behind.
mkdir "$work/tmp"
for args in "dump -" "query --settings - key=1"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    TMPDIR=$work/tmp timeout 300 /usr/bin/time -f '%M' -o "$work/rss" "$tool" $args </dev/zero >"$work/out" 2>"$work/err"
    rc=$?
    if [ "$rc" -ne 1 ] || [ "$(cat "$work/err")" != "ostrel: standard input: larger than a graph file may be (1073741824 bytes)" ]; then
        fail "$args of an endless stream: want status 1 and one line naming the bound; got status $rc"
        show
    fi
    rss_kib=$(tail -n 1 "$work/rss")
    [ "${rss_kib:-0}" -lt $((512 * 1024)) ] || fail "$args of an endless stream: peak memory $rss_kib KiB, want under 512 MiB"
    [ -z "$(ls -A "$work/tmp")" ] || fail "$args of an endless stream: the temporary copy was left behind"
done

# --- Hostile text stays one line per item; names are lower-cased. ---------
cat >"$work/hostile.xml" <<'EOF'
<graph_settings version="2">
  <settings key="7" description="two&#10;lines &quot;quoted&quot; back\slash&#9;tab">
    <Weird_Name/>
  </settings>
</graph_settings>
EOF
run dump "$work/hostile.xml"
cat >"$work/expected" <<EOF
# $work/hostile.xml
settings
  description = "two\\nlines \\"quoted\\" back\\\\slash\\ttab"
  weird_name
  key = 7 (int)
version = "2"
EOF
if [ "$rc" -ne 0 ] || ! diff "$work/expected" "$work/out" >"$work/diff"; then
    fail "dump of hostile text: status $rc or output differs (< expected, > actual):"
    cat "$work/diff" >&2
fi

# --- Files that cannot be dumped: one line naming the file and the cause. -
mkdir "$work/folder.xml"
printf 'just some words, no markup\n' >"$work/notes.xml"
printf '<graph_settings version="1">\n  <settings key="1">\n</graph_settings>\n' >"$work/broken.xml"
cp "$descriptor" "$work/graph.txt"
cp "$descriptor" "$work/graph.Xml.bak"
cp "$descriptor" "$work/graph"
: >"$work/empty.xml"
printf '<graph_settings version="1"/>\n' >"$work/hollow.xml"
# A gzip header followed by a deflate block of the reserved type.
printf '\037\213\010\000\000\000\000\000\000\003\377\377\377\377' >"$work/corrupt.gz"
printf 'compressed words, no markup' | gzip -c >"$work/words.xml.gz"
gzip -c "$descriptor" | head -c 300 >"$work/truncated.xml.gz"
# Every byte of the document is there; only the 8-byte check trailer is not.
gzip -c "$descriptor" | head -c -8 >"$work/no_trailer.xml.gz"
mkfifo "$work/pipe.xml"

# file | cause (extended regular expression)
cases=(
    "$work/absent.xml|no such file"
    "$work/folder.xml|is a directory"
    "$work/notes.xml|malformed XML: syntax error at line 1, column 1"
    "$work/broken.xml|malformed XML: mismatched tag at line 3, column 3"
    "$work/graph.txt|unsupported file type \(extension '\.txt'; expected \.xml or \.gz\)"
    "$work/graph.Xml.bak|unsupported file type \(extension '\.bak'"
    "$work/graph|unsupported file type \(no extension"
    "$work/empty.xml|empty file"
    "$work/hollow.xml|no graph content"
    "$work/corrupt.gz|corrupt gzip data: invalid block type$"
    "$work/words.xml.gz|malformed XML: syntax error at line 1, column 1"
    "$work/truncated.xml.gz|corrupt gzip data: unexpected end of file$"
    "$work/no_trailer.xml.gz|corrupt gzip data: unexpected end of file$"
    "$work/pipe.xml|not a regular file"
)
if [ "$(id -u)" -ne 0 ]; then
    cp "$descriptor" "$work/locked.xml"
    chmod 000 "$work/locked.xml"
    cases+=("$work/locked.xml|cannot be read: Permission denied")
else
    echo "note: running as root, the unreadable-file case cannot be made and is left out"
fi

for entry in "${cases[@]}"; do
    file=${entry%%|*}
    cause=${entry#*|}
    run dump "$file"
    lines=$(wc -l <"$work/err")
    if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || [ -s "$work/out" ] ||
        ! grep -qE "^ostrel: $(printf '%s' "$file" | sed 's/[][\.*^$(){}+?|/]/\\&/g'): $cause" "$work/err"; then
        fail "dump $file: want status 1, no output and one line matching '$cause'; got status $rc, $lines line(s)"
        show
    fi
done

# -v adds the library's own messages before the same closing line.
run dump -v "$work/broken.xml"
if [ "$rc" -ne 1 ] || ! grep -q 'OSTREL_PARSER\[XOS\]' "$work/err" ||
    ! tail -n 1 "$work/err" | grep -q "^ostrel: $work/broken.xml: malformed XML"; then
    fail "dump -v of a malformed file: want the library's messages, then the cause"
    show
fi

# -v on a good file changes nothing on stdout; stderr carries only messages.
run dump -v
if [ "$rc" -ne 0 ] || ! cmp -s "$work/out" "$work/sample.out" || grep -qv '^ostrel: \[[a-z]*\] ' "$work/err"; then
    fail "dump -v of the sample: want the same dump and only library messages on stderr"
    show
fi

# A failed write is a failure, not a silent truncation.
if [ -w /dev/full ]; then
    "$tool" dump >/dev/full 2>"$work/err"
    rc=$?
    [ "$rc" -eq 1 ] && [ "$(cat "$work/err")" = "ostrel: standard output: write error" ] ||
        { fail "dump to a full device: want status 1 and the write error"; show; }
fi

# One bad file among good ones: the good one is still dumped.
run dump "$work/absent.xml" "$descriptor"
if [ "$rc" -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -qxF "# $descriptor" "$work/out"; then
    fail "dump of a missing and a good file: want status 1, one error line and the good dump"
    show
fi

# --- The sample is found next to the executable, wherever it is. ----------
mkdir -p "$work/moved/bin"
cp "$tool" "$work/moved/bin/ostrel"
run_moved() { "$work/moved/bin/ostrel" "$@" >"$work/out" 2>"$work/err"; rc=$?; }
run_moved dump
if [ "$rc" -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] ||
    ! grep -q "cannot find the bundled sample in $work/moved/bin/\.\./share/ostrel" "$work/err"; then
    fail "a moved tool without its sample: want one line naming where it looked"
    show
fi
mkdir -p "$work/moved/share/ostrel"
cp "$descriptor" "$settings" "$work/moved/share/ostrel/"
run_moved dump
moved=$(cd "$work/moved/share/ostrel" && pwd -P)
if [ "$rc" -ne 0 ] || [ "$(head -n 1 "$work/out")" != "# $moved/graph_descriptor.xml" ]; then
    fail "a moved tool with its sample beside it: want its own copy dumped"
    show
fi

# --- Command line. --------------------------------------------------------
run --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel ' "$work/out" && grep -qE '^  dump +' "$work/out" ||
    { fail "--help: want status 0, usage and the dump command"; show; }
run dump --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel dump ' "$work/out" && grep -qF "$sample_dir" "$work/out" &&
    grep -qF '.gz' "$work/out" || { fail "dump --help: want usage, file types and the sample directory"; show; }
run --version
[ "$rc" -eq 0 ] && grep -qxE 'ostrel [0-9]+\.[0-9]+\.[0-9]+' "$work/out" || { fail "--version"; show; }

# Usage errors: status 2, one line on stderr, nothing on stdout.
usage_cases=("" "frobnicate" "dump --bogus" "--bogus dump")
for args in "${usage_cases[@]}"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    run $args
    if [ "$rc" -ne 2 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || [ -s "$work/out" ]; then
        fail "usage error '$args': want status 2 and one line on stderr"
        show
    fi
done

finish "ostrel tool"
