#!/usr/bin/env bash
# Runs `ostrel query` and `ostrel graph` on the bundled sample and on small
# hostile or broken graph files, and checks what they print and return.
# The DOT output is also parsed with Graphviz when `dot` is installed.
# Usage: test_ostrel_query_graph.sh PATH_TO_OSTREL
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"

# expect_output NAME ARGS...: the tool must succeed silently on stderr and
# print exactly the lines given on stdin.
expect_output() {
    local name=$1
    shift
    cat >"$work/expected"
    run "$@"
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || ! diff "$work/expected" "$work/out" >"$work/diff"; then
        fail "$name: want status 0, no stderr and this output (< expected, > actual); got status $rc"
        cat "$work/diff" >&2
        show
    fi
}

# expect_failure NAME STATUS REGEX ARGS...: status STATUS, nothing on
# stdout, and a last stderr line matching REGEX.
expect_failure() {
    local name=$1 status=$2 regex=$3
    shift 3
    run "$@"
    if [ "$rc" -ne "$status" ] || [ -s "$work/out" ] || ! tail -n 1 "$work/err" | grep -qE -- "$regex"; then
        fail "$name: want status $status, no stdout and a last stderr line matching '$regex'; got status $rc"
        show
    fi
}

sample_dir=$(cd "$(dirname "$tool")/../share/ostrel" 2>/dev/null && pwd -P)
[ -n "$sample_dir" ] || { echo "FAIL: no sample directory next to $tool" >&2; exit 1; }
descriptor=$sample_dir/graph_descriptor.xml
settings=$sample_dir/graph_settings.xml

# --- query: matches in settings-file order, the searched values shown. ----
# A criterion on key or id is shown in that column, not in a second one.
expect_output "query key=3" query key=3 <<'EOF'
key  id
3    101
EOF

expect_output "query sensor:mode_id=2" query sensor:mode_id=2 <<'EOF'
key  id   sensor:mode_id
3    101  "2"
5    101  "2"
EOF

# Without --strict one satisfied criterion is enough; the rest is marked.
expect_output "query id=101 width=1920" query id=101 width=1920 <<'EOF'
key  id   width
3    101  1920
4    101  1280 (wanted 1920)
5    101  1920
EOF

expect_output "query --strict id=101 width=1920" query --strict id=101 width=1920 <<'EOF'
key  id   width
3    101  1920
5    101  1920
EOF

# The fixed column marks what differs, like any other; the same criterion
# given twice is one criterion.
expect_output "query key=3 id=100" query key=3 id=100 <<'EOF'
key           id
1 (wanted 3)  100
2 (wanted 3)  100
3             101 (wanted 100)
EOF
expect_output "query width=1920 width=1920" query width=1920 width=1920 <<'EOF'
key  id   width
3    101  1920
5    101  1920
EOF

# Deep paths, texts, missing attributes; named files give the same answer.
expect_output "query of a port's peer" query --descriptor "$descriptor" --settings="$settings" \
    yuv_pg:video_out:peer=still yuv_pg:still_out:enabled=0 <<'EOF'
key  id   yuv_pg:video_out:peer  yuv_pg:still_out:enabled
2    100  -                      0
5    101  "still"                -
EOF

# --- query: nothing found, and criteria the files cannot answer. ----------
# The library's "no settings matching" is said once, by the tool's line.
expect_failure "query key=42" 1 "graph_settings\.xml: no settings match 'key=42'$" \
    query key=42
[ "$(wc -l <"$work/err")" -eq 1 ] || { fail "query key=42: want one line on stderr"; show; }
expect_failure "query --strict with one unmet criterion" 1 "no settings match 'key=3 width=640' \(strict\)$" \
    query --strict key=3 width=640
expect_failure "integers compare by their decimal text" 1 "no settings match 'key=03'$" query key=03
expect_failure "unknown key" 1 "^ostrel: query: unknown key 'bogus' in 'sensor:bogus=1': nothing in the loaded files is called that$" \
    query sensor:bogus=1
expect_failure "upper-case key" 1 "unknown key 'Key' in 'Key=3'.*lower case: 'key'" query Key=3
expect_failure "key na" 1 "key 'na' in 'na=1' cannot be searched" query na=1
expect_failure "unknown key in graph" 1 "^ostrel: graph: unknown key 'nope'" graph nope=1

# --- Usage errors: status 2, one line, nothing on stdout. -----------------
usage_cases=(
    "query"
    "query key"
    "query =3"
    "query :key=3"
    "query sensor::mode_id=2"
    "query key=1 key=2"
    "query --descriptor"
    "query --dot key=1"
    "query --bogus key=1"
    "graph"
    "graph --strict key=1"
    "graph --dot --tree key=1"
)
for args in "${usage_cases[@]}"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    run $args
    if [ "$rc" -ne 2 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || [ -s "$work/out" ]; then
        fail "usage error '$args': want status 2 and one line on stderr"
        show
    fi
done

# --- Files: missing, broken, swapped. -------------------------------------
printf '<graph_settings version="1">\n  <settings key="1">\n</graph_settings>\n' >"$work/broken.xml"
expect_failure "missing descriptor" 1 "^ostrel: $work/absent\.xml: no such file$" query --descriptor "$work/absent.xml" key=1
expect_failure "broken settings" 1 "broken\.xml: malformed XML: mismatched tag at line 3" graph --settings "$work/broken.xml" key=1
expect_failure "swapped files" 1 "graph_settings\.xml: not a graph descriptor" \
    query --descriptor "$settings" --settings "$descriptor" key=1

# --- graph: the pipeline print. -------------------------------------------
run graph key=1
cp "$work/out" "$work/graph1.out"
if [ "$rc" -ne 0 ] || [ -s "$work/err" ]; then
    fail "graph key=1: status $rc or messages on stderr"
    show
fi
headings=$(grep -E '^[a-z_]+ \(' "$work/graph1.out" | cut -d' ' -f1 | tr '\n' ' ')
[ "$headings" = "sensor csi_be isys ae_stats_sink bayer_pg awb_stats_sink yuv_pg preview still " ] ||
    fail "graph key=1: want the nodes from the sensor downstream, got: $headings"
for line in \
    "# result graph of settings key 1: the first of 1 match for 'key=1'" \
    "# descriptor $descriptor" \
    'graph 100 "preview and still capture", version "ZELU6-r2"' \
    '  override yuv_pg:tnr = 0' \
    'sensor (source)' \
    '  port port_0: out -> csi_be:input' \
    '  resolution history: 4208x3120, crop left 0 top 0 right 0 bottom 0, arrives as 4208x3120' \
    '  kernel preview_scale: enabled=1 id=2 pal_uuid=3103 rcb=1' \
    '    input: bottom=0 bpp=12 height=3120 left=24 right=24 top=0 width=4208' \
    '    output: bottom=0 bpp=12 height=960 left=0 right=0 top=0 width=1280' \
    '    4208x3120, BGGR_10, 10 bpp' \
    '    buffer: BGGR_10, stride 8448, frame 26357760 bytes' \
    '    buffer: YUV420_8_SP, stride 4224, frame 19768320 bytes' \
    '  binner: h_factor=1 v_factor=1' \
    '  port input: in <- isys:output' \
    '  port stats_out: out, statistics -> ae_stats_sink' \
    '  port video_out: out, disabled' \
    '    choices for format: YUV420_8_SP, YUV420_10_SP' \
    '  kernel awb_grid: metadata="64,48,0,0" enabled=1 id=4 pal_uuid=2105' \
    'still (sink) <- yuv_pg:still_out' \
    '  1280x960, YUV420_8_SP, 12 bpp'; do
    grep -qxF -- "$line" "$work/graph1.out" || fail "graph key=1: no line '$line'"
done

# Several matches: the first in file order is built, and the header says so.
run graph sensor:mode_id=2
if [ "$rc" -ne 0 ] || [ "$(head -n 1 "$work/out")" != "# result graph of settings key 3: the first of 2 matches for 'sensor:mode_id=2'" ]; then
    fail "graph sensor:mode_id=2: want settings key 3, the first of two"
    show
fi

# The video snapshot: the settings send the video output to the still sink.
run graph key=5
for line in '  port video_out: out -> still' 'still (sink) <- yuv_pg:video_out' '  port still_out: out, disabled' \
    '  root: description="video snapshot 1920x1080 to the still sink" dvs=1 fps=60 height=1080 id=101 key=5 width=1920'; do
    grep -qxF -- "$line" "$work/out" || { fail "graph key=5: no line '$line'"; show; }
done
grep -q '^video ' "$work/out" && fail "graph key=5: the video sink is not part of this graph"

# Every kind of source the sample has, with the history its stream starts
# from: crops in source pixels, the binned mode cropped at the receiver,
# the test pattern cropped by its receiver, frames from memory as they are.
while IFS='|' read -r key heading history; do
    run graph key="$key"
    if [ "$rc" -ne 0 ] || ! grep -qxF -- "$heading" "$work/out" ||
        [ "$(grep -A2 -xF -- "$heading" "$work/out" | grep -c -xF -- "  resolution history: $history")" -ne 1 ]; then
        fail "graph key=$key: want '$heading' with the resolution history '$history'"
        show
    fi
done <<'EOF'
2|sensor (source)|4208x3120, crop left 0 top 0 right 0 bottom 0, arrives as 2104x1560
3|sensor (source)|4208x3120, crop left 24 top 390 right 24 bottom 390, arrives as 1920x1080
4|sensor (source)|4208x3120, crop left 24 top 390 right 24 bottom 390, arrives as 2080x1170
6|tpg (source)|1936x1096, crop left 8 top 8 right 8 bottom 8, arrives as 1920x1080
7|buffer_src0 (source)|4208x3120, crop left 0 top 0 right 0 bottom 0, arrives as 4208x3120
EOF

# --tree prints the whole result; -v adds only the library's messages.
run graph --tree key=3
if [ "$rc" -ne 0 ] || ! grep -qxF 'dvs = 1 (int)' "$work/out" ||
    ! grep -qxF 'yuv_pg [type "program_group", name "yuv_pg"]' "$work/out"; then
    fail "graph --tree key=3: want the whole tree with the override"
    show
fi
# -v shows the library's errors and warnings, -vv also its debug messages
# and allocation traces; before or after the command alike.
for args in "-v graph key=1" "graph key=1 -v"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    run $args
    if [ "$rc" -ne 0 ] || ! cmp -s "$work/out" "$work/graph1.out" ||
        ! grep -qxF 'ostrel: [warning] OSTREL[XOS]: port video_out has no peer, disabling it.' "$work/err" ||
        grep -qvE '^ostrel: \[(error|warning)\] ' "$work/err"; then
        fail "$args: want the same print and only the library's errors and warnings on stderr"
        show
    fi
done
run -vv graph key=1
if [ "$rc" -ne 0 ] || ! cmp -s "$work/out" "$work/graph1.out" || ! grep -q '^ostrel: \[debug\] .*disableUnusedPorts' "$work/err" ||
    ! grep -q '^ostrel: \[alloc\] ' "$work/err" || grep -qv '^ostrel: \[[a-z]*\] ' "$work/err"; then
    fail "graph -vv key=1: want the same print and every library message on stderr"
    show
fi

# --- graph --dot: well formed, and drawn as promised. ---------------------
# check_dot NAME FILE: balanced braces, ends closed, and dot accepts it.
check_dot() {
    local name=$1 file=$2
    [ "$(head -n 1 "$file")" = 'digraph "ostrel" {' ] && [ "$(tail -n 1 "$file")" = '}' ] ||
        fail "$name: want one digraph from the first line to the last"
    # Braces inside quoted strings do not count.
    local depth
    depth=$(sed -e 's/\\\\//g' -e 's/\\"//g' -e 's/"[^"]*"//g' "$file" |
        awk '{ n += gsub(/{/, "{"); n -= gsub(/}/, "}"); if (n < 0) bad = 1 } END { print (bad ? -1 : n) }')
    [ "$depth" = 0 ] || fail "$name: braces outside strings do not balance ($depth)"
    if [ -n "$dot" ]; then
        if ! "$dot" -Tsvg "$file" >"$work/dot.svg" 2>"$work/dot.err" || [ -s "$work/dot.err" ] ||
            ! grep -q '<svg' "$work/dot.svg"; then
            fail "$name: dot -Tsvg refused the file or warned:"
            cat "$work/dot.err" >&2
        fi
    fi
}
dot=$(command -v dot || true)
[ -n "$dot" ] || echo "note: Graphviz 'dot' is not installed; the DOT files are only checked for form"

run graph key=1 --dot
cp "$work/out" "$work/graph1.dot"
[ "$rc" -eq 0 ] && [ ! -s "$work/err" ] || { fail "graph key=1 --dot: status $rc or messages"; show; }
check_dot "graph key=1 --dot" "$work/graph1.dot"
clusters=$(grep -c '^  subgraph "cluster_[0-9]*" {$' "$work/graph1.dot")
[ "$clusters" -eq 5 ] || fail "graph key=1 --dot: want one cluster per node with ports (5), got $clusters"
grep -E '^  [^ ].* -> ' "$work/graph1.dot" | sed 's/;$//' | sort >"$work/edges"
sort >"$work/edges.expected" <<'EOF'
  "bayer_pg:awb_stats" -> "awb_stats_sink"
  "bayer_pg:output" -> "yuv_pg:input"
  "csi_be:output" -> "isys:input"
  "isys:output" -> "bayer_pg:input"
  "isys:stats_out" -> "ae_stats_sink"
  "sensor:port_0" -> "csi_be:input"
  "yuv_pg:preview_out" -> "preview"
  "yuv_pg:still_out" -> "still"
EOF
diff "$work/edges.expected" "$work/edges" >"$work/diff" ||
    { fail "graph key=1 --dot: want one edge per link (< expected, > actual)"; cat "$work/diff" >&2; }
# attributes_of ID: the attribute list of one node statement.
attributes_of() { grep -F "$1 [" "$work/graph1.dot" | head -n 1; }
attributes_of '"yuv_pg:video_out"' | grep -q 'dashed.*color=grey60, fontcolor=grey60' ||
    fail "graph key=1 --dot: the disabled port is not dashed and grey"
attributes_of '"yuv_pg:preview_out"' | grep -q 'dashed' && fail "graph key=1 --dot: an enabled port is dashed"
for sink in preview still ae_stats_sink awb_stats_sink; do
    attributes_of "\"$sink\"" | grep -q 'shape=invhouse' || fail "graph key=1 --dot: sink $sink is not drawn as a sink"
done
attributes_of '"sensor:port_0"' | grep -q 'shape=cds' || fail "graph key=1 --dot: the source port has no shape of its own"
attributes_of '"isys:output"' | grep -q 'shape=box' || fail "graph key=1 --dot: a group port is not a box"
# cluster_fill NAME: the fill colour of the cluster labelled NAME.
cluster_fill() { grep -A1 "label=\"$1\\\\n" "$work/graph1.dot" | grep -o 'fillcolor="[^"]*"'; }
[ -n "$(cluster_fill isys)" ] && [ "$(cluster_fill isys)" != "$(cluster_fill bayer_pg)" ] ||
    fail "graph key=1 --dot: contexts 0 and 1 share a colour"
[ "$(cluster_fill bayer_pg)" = "$(cluster_fill yuv_pg)" ] || fail "graph key=1 --dot: one context in two colours"

for key in 2 3 4 5; do
    run graph key=$key --dot
    cp "$work/out" "$work/graph$key.dot"
    [ "$rc" -eq 0 ] || { fail "graph key=$key --dot: status $rc"; show; }
    check_dot "graph key=$key --dot" "$work/graph$key.dot"
done

# --- Hostile names reach neither the DOT syntax nor the terminal. ---------
cat >"$work/hostile_descriptor.xml" <<'EOF'
<graph_descriptor version="9">
  <nodes>
    <node name="src {a}" type="source" stream_id="0">
      <port name="out&quot;x\y -&gt; z" direction="1"/>
    </node>
    <sink name="dst&#10;node&#9;}" content_type="pixel_data"/>
  </nodes>
  <graphs>
    <graph id="1" description="quote &quot; backslash \ brace }">
      <connection source="src {a}:out&quot;x\y -&gt; z" sink="dst&#10;node&#9;}" static="true"/>
    </graph>
    <graph id="2">
      <connection source="src {a}:out&quot;x\y -&gt; z" sink="dst&#10;node&#9;}" static="true"/>
      <apply target="src {a}:stream_id" value="many"/>
    </graph>
  </graphs>
</graph_descriptor>
EOF
cat >"$work/hostile_settings.xml" <<'EOF'
<graph_settings version="9.1">
  <settings key="1" id="1"/>
  <settings key="2" id="2"/>
  <settings key="3" id="999"/>
</graph_settings>
EOF
hostile=(--descriptor "$work/hostile_descriptor.xml" --settings "$work/hostile_settings.xml")
run graph "${hostile[@]}" key=1 --dot
cp "$work/out" "$work/hostile.dot"
[ "$rc" -eq 0 ] || { fail "graph of hostile names --dot: status $rc"; show; }
check_dot "graph of hostile names --dot" "$work/hostile.dot"
grep -qF '"src {a}:out\"x\\y -> z" -> "dst?node?}"' "$work/hostile.dot" ||
    { fail "graph of hostile names --dot: the edge is not quoted and escaped"; show; }
run graph "${hostile[@]}" key=1
if [ "$rc" -ne 0 ] || ! grep -qxF 'dst\nnode\t} (sink) <- src {a}:out"x\y -> z' "$work/out"; then
    fail "graph of hostile names: want control characters escaped, one line per item"
    show
fi
grep -qxF '  resolution history: none (OSTREL_ERR_NOT_IMPLEMENTED (-2048))' "$work/out" ||
    { fail "graph of hostile names: a source of no known kind has no resolution history"; show; }

# --- graph: a construction that fails. -------------------------------------
expect_failure "graph of a settings node without a graph" 1 \
    "^ostrel: graph: settings key 3: building the result graph failed: OSTREL_ERR_DATA \(-8\)$" \
    graph "${hostile[@]}" key=3
grep -qF 'ostrel: [error] OSTREL[XOS]: could not find graph with id 999 from graph descriptor' "$work/err" ||
    { fail "graph failure: the library's message is not shown"; show; }
expect_failure "graph with an override that is not a number" 1 \
    "^ostrel: graph: settings key 2: building the result graph failed: a value is not a number" \
    graph "${hostile[@]}" key=2
expect_failure "graph without a match" 1 "no settings match 'key=42' \(strict\)$" graph key=42

# --- Help. -----------------------------------------------------------------
run --help
grep -qE '^  query +' "$work/out" && grep -qE '^  graph +' "$work/out" || { fail "--help: want query and graph"; show; }
run query --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel query ' "$work/out" && grep -qF -- '--strict' "$work/out" ||
    { fail "query --help"; show; }
run graph --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel graph ' "$work/out" && grep -qF 'dot -Tpng' "$work/out" ||
    { fail "graph --help"; show; }

# --- A buffer size past 32 bits: printed as the library answers, with the
# true size on standard error and in the port's JSON, in every form. --------
sed -e '/<settings key="1"/,/<\/settings>/ s/<still_out width="4208" height="3120"\/>/<still_out width="65536" height="65536"\/>/' \
    "$settings" >"$work/wide_settings.xml"
cat >"$work/wide_expected" <<'EOF'
ostrel: warning: settings key 1: yuv_pg:still_out: the frame size 0 is wrapped in 32 bits; the frame takes 6442450944 bytes
ostrel: warning: settings key 1: still: the frame size 0 is wrapped in 32 bits; the frame takes 6442450944 bytes
EOF
for form in "" --json --dot; do
    # shellcheck disable=SC2086 # an empty form is no word
    run graph $form --settings "$work/wide_settings.xml" key=1
    if [ "$rc" -ne 0 ] || ! diff "$work/wide_expected" "$work/err" >/dev/null; then
        fail "graph $form of a 65536x65536 NV12 port: want status 0 and the two warnings on stderr"
        show
    fi
done
run graph --settings "$work/wide_settings.xml" key=1
grep -qxF '    buffer: YUV420_8_SP, stride 65536, frame 0 bytes' "$work/out" ||
    { fail "graph of a 65536x65536 NV12 port: the buffer line shows the library's answer"; show; }
run graph --json --settings "$work/wide_settings.xml" key=1
python3 - "$work/out" <<'PY' || { fail "graph --json of a 65536x65536 NV12 port: want the warning in its buffer"; show; }
import json, sys
d = json.load(open(sys.argv[1]))
yuv = next(n for n in d["nodes"] if n["name"] == "yuv_pg")
still = next(p for p in yuv["ports"] if p["name"] == "still_out")["buffer"]
assert still["frame_size"] == 0 and still["warnings"] == [
    "yuv_pg:still_out: the frame size 0 is wrapped in 32 bits; the frame takes 6442450944 bytes"], still
others = [p["buffer"]["warnings"] for n in d["nodes"] for p in n["ports"] if p["buffer"]]
assert sum(1 for w in others if w) == 1, others
PY
run graph --settings "$settings" key=1
[ "$rc" -eq 0 ] && [ ! -s "$work/err" ] || { fail "graph of the sample: want no warning"; show; }

finish "ostrel query and graph"
