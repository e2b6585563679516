#!/usr/bin/env bash
# Runs `ostrel frame-params` on the bundled sample: the sensor frame
# parameters of its three sensor modes, one port's frame, files given as
# operands, and the refusals.
# Usage: test_ostrel_frame_params.sh PATH_TO_OSTREL
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"

# expect_params NAME ARGS...: status 0, nothing on stderr, and after the
# '#' header lines exactly the lines given on stdin.
expect_params() {
    local name=$1
    shift
    cat >"$work/expected"
    run "$@"
    grep -v '^#' "$work/out" >"$work/params"
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || ! diff "$work/expected" "$work/params" >"$work/diff"; then
        fail "$name: want status 0, no stderr and these parameters (< expected, > actual); got status $rc"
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

# --- The sample's sensor modes (data/README.md). ----------------------------
# Mode 0: the whole array, neither binned nor scaled.
expect_params "key=1 (mode 0)" frame-params key=1 <<'EOF2'
horizontal_crop_offset 0
vertical_crop_offset 0
cropped_image_width 4208
cropped_image_height 3120
horizontal_scaling 1/1
vertical_scaling 1/1
EOF2

# Mode 1: 2x2 binning; the area is still the whole array.
expect_params "key=2 (mode 1)" frame-params key=2 <<'EOF2'
horizontal_crop_offset 0
vertical_crop_offset 0
cropped_image_width 4208
cropped_image_height 3120
horizontal_scaling 1/2
vertical_scaling 1/2
EOF2

# Mode 2: the array cropped to 4160x2340 at (24, 390), 2x2 binning, 12/13.
expect_params "key=3 (mode 2)" frame-params key=3 <<'EOF2'
horizontal_crop_offset 24
vertical_crop_offset 390
cropped_image_width 4160
cropped_image_height 2340
horizontal_scaling 12/26
vertical_scaling 12/26
EOF2
grep -qxF "# frame parameters of the sensor, settings key 3: the first of 1 match for 'key=3'" "$work/out" ||
    { fail "key=3: the first header line names the source and the settings"; show; }

# One port: its whole frame, whatever the sensor does.
expect_params "key=3 --port yuv_pg:video_out" frame-params key=3 --port yuv_pg:video_out <<'EOF2'
horizontal_crop_offset 0
vertical_crop_offset 0
cropped_image_width 1920
cropped_image_height 1080
horizontal_scaling 1/1
vertical_scaling 1/1
EOF2

# Files as operands, in either order, are placed by what they hold.
expect_params "files as operands" frame-params "$settings" --port=isys:output "$descriptor" key=2 <<'EOF2'
horizontal_crop_offset 0
vertical_crop_offset 0
cropped_image_width 2104
cropped_image_height 1560
horizontal_scaling 1/1
vertical_scaling 1/1
EOF2
grep -qxF "# settings $settings" "$work/out" || { fail "files as operands: the settings file used is named"; show; }

# --- What the library cannot answer, and usage errors. ----------------------
expect_failure "a test pattern has no sensor" 1 \
    "^ostrel: frame-params: settings key 6: no frame parameters for the sensor: OSTREL_ERR_GENERAL \(-2\)$" \
    frame-params key=6
grep -qF "ostrel: [error] OSTREL_WELKO_UTILS[XOS]: Error: Couldn't get sensor mode node from the graph" "$work/err" ||
    { fail "key=6: the library's message is shown"; show; }
expect_failure "a port that is not there" 1 \
    "^ostrel: frame-params: settings key 3: no frame parameters for port 'yuv_pg:nothing': OSTREL_ERR_INTERNAL \(-16\)$" \
    frame-params key=3 --port yuv_pg:nothing
expect_failure "no match" 1 "no settings match 'key=42' \(strict\)" frame-params key=42
expect_failure "a file that is not there" 1 "^ostrel: $work/none\.xml: " frame-params "$work/none.xml" key=1
expect_failure "two settings files" 2 "more than one graph settings file given" \
    frame-params "$settings" "$settings" key=1
expect_failure "no criteria" 2 "no PATH=VALUE given" frame-params
expect_failure "--port without a path" 2 "option '--port' needs a PATH" frame-params key=1 --port
expect_failure "--port twice" 2 "option '--port' given twice" frame-params key=1 --port a:b --port c:d

# --- --json: the record's fields, the same values as the text. -------------
# ARGS (the text run's; --json is added before the command)
for args in "frame-params key=3" "frame-params key=3 --port yuv_pg:video_out" "frame-params key=2"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    run $args
    cp "$work/out" "$work/text"
    # shellcheck disable=SC2086
    run --json $args
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ] || ! python3 - "$work/out" "$work/text" "$args" <<'PY'; then
import json, sys
d = json.load(open(sys.argv[1]))
text = dict(line.split(" ", 1) for line in open(sys.argv[2]).read().splitlines() if not line.startswith("#"))
args = sys.argv[3].split()
assert list(d) == ["settings_key", "matches", "criteria", "descriptor", "settings", "port", "frame_params"], list(d)
assert d["criteria"] == "key=" + args[1].split("=")[1] and d["settings_key"] == int(args[1].split("=")[1]), d
assert d["port"] == (args[3] if len(args) > 2 else None), d["port"]
p = d["frame_params"]
for field in ("horizontal_crop_offset", "vertical_crop_offset", "cropped_image_width", "cropped_image_height"):
    assert p[field] == int(text[field]), (field, p[field], text[field])
for axis in ("horizontal", "vertical"):
    assert "%d/%d" % (p[axis + "_scaling_numerator"], p[axis + "_scaling_denominator"]) == text[axis + "_scaling"], axis
PY
        fail "--json $args: want status 0 and the text's values as JSON"
        show
    fi
done
run frame-params --json key=6
[ "$rc" -eq 1 ] && [ ! -s "$work/out" ] || { fail "frame-params --json key=6: want status 1 and no document"; show; }

# --- Help. ------------------------------------------------------------------
run --help
grep -qE '^  frame-params +' "$work/out" || { fail "--help: want frame-params listed"; show; }
run frame-params --help
[ "$rc" -eq 0 ] && grep -q '^Usage: ostrel frame-params ' "$work/out" && grep -qF -- '--port PATH' "$work/out" ||
    { fail "frame-params --help"; show; }

finish "ostrel frame-params"
