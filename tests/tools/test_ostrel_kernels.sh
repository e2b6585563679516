#!/usr/bin/env bash
# Runs `ostrel kernels` on the bundled sample: the records of a stream and
# of a program group as text, the same records as JSON, and the refusals.
# The numbers are those tests/ostrel/test_kernels_sample_records.cpp works
# out by hand.
# Usage: test_ostrel_kernels.sh PATH_TO_OSTREL
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"

# expect_block NAME FIRST_LINE ARGS...: status 0, nothing on stderr, and
# the lines given on stdin follow FIRST_LINE in the output.
expect_block() {
    local name=$1 first=$2
    shift 2
    cat >"$work/expected"
    run "$@"
    local lines
    lines=$(wc -l <"$work/expected")
    grep -A "$lines" -xF -- "$first" "$work/out" | tail -n +2 >"$work/block"
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || ! diff "$work/expected" "$work/block" >"$work/diff"; then
        fail "$name: want status 0, no stderr and these lines after '$first' (< expected, > actual); got status $rc"
        cat "$work/diff" >&2
        show
    fi
}

# Key 3 (mode 2, video): the preview scaler of stream 1 takes 1920x1080 to
# 1280x720; the history still says which part of the array it is.
expect_block "key=3 preview scaler" "  kernel 3103 ENABLED (1)" kernels key=3 <<'EOF2'
    stream_id 1
    metadata 0 0 0 0
    bpp in 12 out 12
    resolution info [0]: in 1920x1080 crop (0, 0, 0, 0), out 1280x720 crop (0, 0, 0, 0)
    history: source 4208x3120 cropped (24, 390, 24, 390), arrives 1920x1080
EOF2

# The still output is off in graph 101: its scaler is disabled and empty.
expect_block "key=3 still scaler" "  kernel 3105 DISABLED (2)" kernels key=3 <<'EOF2'
    stream_id 1
    metadata 0 0 0 0
    bpp in 0 out 0
    resolution info: none
    history: source 0x0 cropped (0, 0, 0, 0), arrives 0x0
EOF2

# Stream 0 holds the sensor: its two records are not configured, and the
# text says so instead of listing two kernels with uuid 0 in bypass; JSON
# keeps the records and marks the stream.
run kernels key=3
if [ "$rc" -ne 0 ] || ! grep -qxF 'stream 0: source stream, its 2 records are not configured' "$work/out" ||
    grep -qxF '  kernel 0 BYPASS (0)' "$work/out" || ! grep -qxF 'stream 1: 10 kernels, tuning mode 2' "$work/out"; then
    fail "kernels key=3: stream 0 as a source stream, stream 1 with its records"
    show
fi

# Per program group: the three groups with their kernel counts and the
# video tuning graph 101 applies to the two processing groups.
run kernels --pg key=3
grep '^program group' "$work/out" >"$work/groups"
cat >"$work/expected" <<'EOF2'
program group isys: 2 kernels, tuning mode 0
program group bayer_pg: 5 kernels, tuning mode 2
program group yuv_pg: 5 kernels, tuning mode 2
EOF2
if [ "$rc" -ne 0 ] || ! diff "$work/expected" "$work/groups" >"$work/diff"; then
    fail "kernels --pg key=3: want the three groups (< expected, > actual); got status $rc"
    cat "$work/diff" >&2
    show
fi

# JSON: the same records; the test pattern's preview scaler and its history.
run kernels --json key=6
if [ "$rc" -ne 0 ] || ! python3 -c '
import json, sys
doc = json.load(open(sys.argv[1]))
assert doc["settings_key"] == 6, doc["settings_key"]
groups = {g["stream"]: g for g in doc["groups"]}
assert sorted(groups) == [0, 1], sorted(groups)
assert groups[0]["source_stream"] and not groups[1]["source_stream"], groups
assert [k["kernel_uuid"] for k in groups[0]["kernels"]] == [0, 0], groups[0]
scaler = [k for k in groups[1]["kernels"] if k["kernel_uuid"] == 3103][0]
assert scaler["enable_label"] == "ENABLED"
info = scaler["resolution_info"][0]
assert (info["input_width"], info["output_width"], info["output_height"]) == (1920, 1280, 720), info
history = scaler["resolution_history"]
assert (history["input_width"], history["input_crop"]["left"]) == (1936, 8), history
video = [k for k in groups[1]["kernels"] if k["kernel_uuid"] == 3104][0]
assert video["enable"] == 2 and video["resolution_info"] is None, video
' "$work/out"; then
    fail "--json kernels key=6"
    show
fi

# The imaging graphs: the still scaler of key 3 grey and dashed, the edge
# into the preview scaler labelled with the history arriving there, and a
# file dot accepts when Graphviz is installed.
run graph key=3 --dot --imaging
if [ "$rc" -ne 0 ] ||
    ! grep -qF 'fillcolor=grey85, fontcolor=grey40, label="yuv_pg:still_scale\nuuid 3105\ndisabled"' "$work/out" ||
    ! grep -qE -- '-> n[0-9]+ \[label="4208x3120 cropped \(24, 390, 24, 390\) -> 1920x1080"\]' "$work/out"; then
    fail "graph key=3 --dot --imaging"
    show
elif command -v dot >/dev/null && ! dot -Tsvg "$work/out" >/dev/null 2>"$work/dot_err"; then
    fail "graph --dot --imaging: dot refused the file"
    cat "$work/dot_err" >&2
fi
run graph key=3 --imaging
[ "$rc" -eq 2 ] && grep -q -- '--imaging goes with --dot' "$work/err" || { fail "--imaging without --dot"; show; }

# The generation-5 sample takes the other generator: kernel lists per
# execution context. Its first kernel crops 32/24 of the 3984x2992 the
# receiver hands on (tests/ostrel/test_sample_zelu5.cpp derives each number).
sample_dir=$(cd "$(dirname "$tool")/../share/ostrel" && pwd -P)
zelu5=(--descriptor "$sample_dir/graph_descriptor_zelu5.xml" --settings "$sample_dir/graph_settings_zelu5.xml")
expect_block "generation 5, key=1" "  kernel 5101 ENABLED (1)" kernels "${zelu5[@]}" key=1 <<'EOF2'
    stream_id 0
    metadata 0 0 0 0
    bpp in 10 out 10
    resolution info [0]: in 3984x2992 crop (32, 24, 32, 24), out 3920x2944 crop (0, 0, 0, 0)
    history: source 4000x3000 cropped (8, 4, 8, 4), arrives 3984x2992
EOF2
run kernels --pg "${zelu5[@]}" key=2
grep '^program group' "$work/out" >"$work/groups"
cat >"$work/expected" <<'EOF2'
program group isys: 4 kernels, tuning mode 0
program group raw_pg: 3 kernels, tuning mode 0
program group yuv_pg: 5 kernels, tuning mode 0
program group post_pg: 2 kernels, tuning mode 0
program group rec_pg: 2 kernels, tuning mode 0
EOF2
if [ "$rc" -ne 0 ] || ! diff "$work/expected" "$work/groups" >"$work/diff"; then
    fail "generation 5, kernels --pg key=2: want every program group (< expected, > actual); got status $rc"
    cat "$work/diff" >&2
    show
fi

run kernels
[ "$rc" -eq 2 ] && grep -q 'no PATH=VALUE given' "$work/err" || { fail "kernels without criteria"; show; }
run kernels key=99
[ "$rc" -eq 1 ] && [ ! -s "$work/out" ] || { fail "kernels key=99"; show; }
run kernels --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel kernels ' "$work/out" && grep -qF -- '--pg' "$work/out" ||
    { fail "kernels --help"; show; }

finish "ostrel kernels"
