#!/bin/bash
# `ostrel check` as the graph author's lint: copies of the sample with the
# values that make the library answer with status OK what cannot be right,
# each reported with the exact value beside the one given; and the samples
# themselves, which have none of it.
#
# Usage: test_ostrel_check_lint.sh PATH_TO_OSTREL
# shellcheck source=tool_test_lib.sh
source "$(dirname "$0")/tool_test_lib.sh" "$1"
data=$(dirname "$0")/../../data

# Sensor mode 0 binned 2x2 and scaled by 1/128: denominators of 256, stored
# as 0. Settings 1: a preview of odd height, a still frame past 32 bits.
sed -e '/<sensor_mode name="0"/,/<\/sensor_mode>/{s/h_factor="1" v_factor="1"/h_factor="2" v_factor="2"/;s/denom_factor="1"/denom_factor="128"/}' \
    -e '/<settings key="1"/,/<\/settings>/{s/<preview_out width="1280" height="960"/<preview_out width="1280" height="961"/;s/<still_out width="4208" height="3120"/<still_out width="65536" height="65536"/}' \
    "$data/graph_settings.xml" >"$work/settings.xml"
# bayer_pg's pg_id past 16 bits reads as isys's; the preview output is UYVY
# (16-bit rows, the stride defaults to the width) with a port id past 16 bits.
sed -e 's/name="bayer_pg" type="program_group" pg_id="2"/name="bayer_pg" type="program_group" pg_id="65537"/' \
    -e 's/<port name="preview_out" id="1" direction="1" format="YUV420_8_SP"/<port name="preview_out" id="70000" direction="1" format="UYVY"/' \
    "$data/graph_descriptor.xml" >"$work/descriptor.xml"
for file in settings descriptor; do
    cmp -s "$work/$file.xml" "$data/graph_$file.xml" && fail "the $file fixture did not change: the sample moved on"
done

run check "$work/descriptor.xml" "$work/settings.xml"
[ "$rc" -eq 0 ] || fail "check of the lint fixture: status $rc, want 0 (warnings only)"
while IFS= read -r line; do
    grep -qxF -- "$line" "$work/out" || { fail "check: no line '$line'"; show; }
done <<'EOF_LINES'
warning: settings key 1: sensor frame parameter cropped_image_width is 1077248, which its field cannot hold: stored as 28672
warning: settings key 1: sensor frame parameter cropped_image_height is 798720, which its field cannot hold: stored as 12288
warning: settings key 1: sensor frame parameter horizontal_scaling_denominator is 256, which its field cannot hold: stored as 0
warning: settings key 1: sensor frame parameter vertical_scaling_denominator is 256, which its field cannot hold: stored as 0
warning: settings key 1: port[yuv_pg:preview_out]: UYVY 1280x961, stride 1280: frame size 1845120 where 2460160 bytes are needed
warning: settings key 1: port[yuv_pg:still_out]: YUV420_8_SP 65536x65536, stride 65536: frame size 0 where 6442450944 bytes are needed
warning: settings key 1: program_group[bayer_pg]: pg_id 65537 does not fit 16 bits; its ports' codes carry 1 instead
warning: settings key 1: port[bayer_pg:input]: identity code 0x00014730 is also that of port[isys:input]
warning: settings key 1: port[yuv_pg:preview_out]: id 70000 passes the 16 bits of its identity code 0x000458a0
warning: settings key 3: port[yuv_pg:preview_out]: UYVY 1280x720, stride 1280: frame size 1382400 where 1843200 bytes are needed
EOF_LINES
# Only settings 1 uses sensor mode 0.
[ "$(grep -c 'sensor frame parameter' "$work/out")" -eq 4 ] || fail "check: want the four frame parameters of settings 1 only"

# An odd 4:2:0 height alone: NV12 1280x961 needs 1280 * (961 + 481) bytes.
run check "$data/graph_descriptor.xml" "$work/settings.xml"
grep -qxF 'warning: settings key 1: port[yuv_pg:preview_out]: YUV420_8_SP 1280x961, stride 1280: frame size 1845120 where 1845760 bytes are needed' "$work/out" ||
    { fail "check: the odd NV12 height is not reported"; show; }

# --json carries the same findings, by kind.
"$tool" --json check "$work/descriptor.xml" "$work/settings.xml" >"$work/json" 2>"$work/err"
python3 - "$work/json" <<'PY' || fail "check --json: the findings differ from the text"
import json, sys
d = json.load(open(sys.argv[1]))
kinds = {}
for w in d["warnings"]:
    kinds.setdefault(w["kind"], []).append((w["subject"], w["text"]))
assert ("settings key 1", "port[yuv_pg:still_out]: YUV420_8_SP 65536x65536, stride 65536: frame size 0 where 6442450944 bytes are needed") in kinds["buffer_size"], kinds
assert ("settings key 1", "sensor frame parameter horizontal_scaling_denominator is 256, which its field cannot hold: stored as 0") in kinds["frame_params"], kinds
assert any(t.endswith("is also that of port[isys:input]") for _, t in kinds["port_identity"]), kinds
PY

# Integer attributes that do not fit 32 bits: the tree holds the cut value,
# and check names the file, the line, the element, the attribute, the text
# and the value stored. A 20-digit key reads as -1, 2^32 as 0, -2^31-1 as
# 2^31-1; a text past 64 bytes is shown cut, with its length.
long=$(printf '0%.0s' {1..90})4294967296
sed -e 's/<settings key="2" id="100"/<settings key="18446744073709551615" id="100"/' \
    -e "/<settings key=\"1\"/,/<\/settings>/s/<preview_out width=\"1280\" height=\"960\"/<preview_out width=\"4294967296\" height=\"$long\"/" \
    "$data/graph_settings.xml" >"$work/cut_settings.xml"
sed -e 's/<node name="sensor" type="source" stream_id="0"/<node name="sensor" type="source" stream_id="-2147483649"/' \
    "$data/graph_descriptor.xml" >"$work/cut_descriptor.xml"
line_of() { grep -n -m1 -F -- "$2" "$1" | cut -d: -f1; }
key_line=$(line_of "$work/cut_settings.xml" 'key="18446744073709551615"')
preview_line=$(line_of "$work/cut_settings.xml" 'width="4294967296"')
sensor_line=$(line_of "$work/cut_descriptor.xml" 'stream_id="-2147483649"')
run check "$work/cut_descriptor.xml" "$work/cut_settings.xml"
[ "$rc" -eq 0 ] || { fail "check with cut integers: status $rc, want 0 (warnings only)"; show; }
while IFS= read -r line; do
    grep -qxF -- "$line" "$work/out" || { fail "check: no line '$line'"; show; }
done <<EOF_CUT
warning: $work/cut_descriptor.xml: line $sensor_line: <node> stream_id="-2147483649" does not fit 32 bits: stored as 2147483647
warning: $work/cut_settings.xml: line $preview_line: <preview_out> width="4294967296" does not fit 32 bits: stored as 0
warning: $work/cut_settings.xml: line $preview_line: <preview_out> height="${long:0:64}... (100 bytes)" does not fit 32 bits: stored as 0
warning: $work/cut_settings.xml: line $key_line: <settings> key="18446744073709551615" does not fit 32 bits: stored as -1
EOF_CUT
[ "$(grep -c 'does not fit 32 bits' "$work/out")" -eq 4 ] || { fail "check: want exactly the four cut integers"; show; }
"$tool" --json check "$work/cut_descriptor.xml" "$work/cut_settings.xml" >"$work/json" 2>"$work/err"
python3 - "$work/json" "$work/cut_settings.xml" "$key_line" <<'PY' || fail "check --json: the cut integers differ from the text"
import json, sys
d = json.load(open(sys.argv[1]))
cuts = [(w["subject"], w["text"]) for w in d["warnings"] if w["kind"] == "integer_cut"]
assert len(cuts) == 4, cuts
want = (sys.argv[2], "line %s: <settings> key=\"18446744073709551615\" does not fit 32 bits: stored as -1" % sys.argv[3])
assert want in cuts, cuts
assert [r["key"] for r in d["results"]].count(-1) == 1, d["results"]
PY

# A file full of them: the first 64 are named, the rest counted.
{
    sed -n '1,/<graph_settings/p' "$data/graph_settings.xml"
    for i in $(seq 1 70); do echo "  <filler fps=\"$((4294967296 + i))\"/>"; done
    sed '1,/<graph_settings/d' "$data/graph_settings.xml"
} >"$work/many_settings.xml"
run check "$data/graph_descriptor.xml" "$work/many_settings.xml"
[ "$(grep -c '<filler> fps=".*" does not fit 32 bits: stored as ' "$work/out")" -eq 64 ] &&
    grep -qxF "warning: $work/many_settings.xml: 6 more integer attributes do not fit 32 bits" "$work/out" &&
    grep -qF '<filler> fps="4294967360" does not fit 32 bits: stored as 64' "$work/out" &&
    ! grep -qF 'fps="4294967361"' "$work/out" || { fail "check: want 64 cut integers named and 6 counted"; show; }

# Frame sizes per layout: the descriptor's preview output takes FORMAT and
# settings 1 make it WIDTH x HEIGHT (with a stride of BPL when given). Each
# line gives the library's size and the size the frame needs, or "-" when
# the two must agree (or the layout is not modelled): then no warning.
#   compressed semi-planar 4:2:0: 1089 rows give 544 chroma rows, padded to
#     544, where 545 need 576;
#   compressed planar 4:2:0, odd stride and height: chroma rows and strides
#     of 63 and 32 where 64 and 33 are needed, which passes a 4 KiB step;
#   compressed raw past 32 bits: 2^33 image bytes and 2^23 of tile status;
#   packed 4:2:0: 10-bit rows whose stride defaults to the width (2400 bytes
#     needed per row), and 12-bit rows at an odd height (541 chroma rows);
#   line-interleaved 4:2:0: two lines per row of the stride, 541 rows;
#   vector and line-interleaved Bayer, and a compressed format without a
#     compression layout: not modelled.
while read -r format width height bpl answered needed; do
    [ -n "$format" ] || continue
    sizes="s/<preview_out width=\"1280\" height=\"960\"/<preview_out width=\"$width\" height=\"$height\"/"
    [ "$bpl" = - ] || sizes="s/<preview_out width=\"1280\" height=\"960\"/<preview_out width=\"$width\" height=\"$height\" bpl=\"$bpl\"/"
    sed -e "/<settings key=\"1\"/,/<\/settings>/$sizes" "$data/graph_settings.xml" >"$work/layout_settings.xml"
    sed -e "s/<port name=\"preview_out\" id=\"1\" direction=\"1\" format=\"YUV420_8_SP\"/<port name=\"preview_out\" id=\"1\" direction=\"1\" format=\"$format\"/" \
        "$data/graph_descriptor.xml" >"$work/layout_descriptor.xml"
    run check "$work/layout_descriptor.xml" "$work/layout_settings.xml"
    prefix="warning: settings key 1: port[yuv_pg:preview_out]: $format ${width}x$height"
    found=$(grep -F -- "$prefix," "$work/out")
    if [ "$answered" = - ]; then
        [ -z "$found" ] || fail "check of $format ${width}x$height: want no buffer warning, got '$found'"
    else
        stride=$bpl
        [ "$bpl" != - ] || stride=$(sed -n "s/^.*$format ${width}x$height, stride \([0-9]*\):.*$/\1/p" <<<"$found")
        want="$prefix, stride $stride: frame size $answered where $needed bytes are needed"
        [ "$found" = "$want" ] || { fail "check of $format ${width}x$height: want '$want', got '$found'"; show; }
    fi
done <<'EOF_LAYOUTS'
YUV420_8_SP_C        1920  1089  -     3203072  3264512
YUV420_8_SP_C_TNR    1920  1089  -     3203072  3264512
YUV420_8_SP_C        1920  1080  -     -        -
YUV420_8_PL_C        65    127   65    24576    28672
YUV420_8_PL_C        64    128   64    -        -
BGGR_10_C            65536 65536 -     0        8598323200
BGGR_10_C            1920  1081  -     -        -
YUV420_10_P64        1920  1080  -     3110400  3888000
YUV420_12_P64        1920  1081  -     4773696  4775168
YUV420_12_P64        1920  1080  -     -        -
YUV420_10_V          1920  1081  -     6220800  6232320
YUV420_10_V          1920  1080  -     -        -
GRBG_10_V            1920  1081  -     -        -
BGGR_10_LI           1920  1081  -     -        -
YUV420_12_PL_C       1920  1080  -     -        -
EOF_LAYOUTS

# The video sink on the sensor's stream: each of the two subgraphs takes
# input from the other, so the kernel records of the graphs with a video
# sink active (settings 3 and 4; settings 5 sends video to the still sink)
# fail although the graphs build.
sed -e 's/<sink name="video" stream_id="1"/<sink name="video" stream_id="0"/' \
    "$data/graph_descriptor.xml" >"$work/cycle_descriptor.xml"
cmp -s "$work/cycle_descriptor.xml" "$data/graph_descriptor.xml" && fail "the cycle fixture did not change: the sample moved on"
run check "$work/cycle_descriptor.xml" "$data/graph_settings.xml"
[ "$rc" -eq 0 ] || fail "check of the cycle fixture: status $rc, want 0 (warnings only)"
for key in 3 4; do
    grep -qxF "warning: settings key $key: the kernel records fail: OSTREL_ERR_DATA (-8); 'ostrel -v kernels key=$key' shows the library's account" "$work/out" ||
        { fail "check: the failing kernel records of settings $key are not reported"; show; }
done
[ "$(grep -c 'kernel records fail' "$work/out")" -eq 2 ] || { fail "check: want kernel-record failures for settings 3 and 4 only"; show; }

# The samples hold nothing of the kind.
for pair in "graph_descriptor.xml graph_settings.xml" "graph_descriptor_zelu5.xml graph_settings_zelu5.xml"; do
    # shellcheck disable=SC2086 # the pair is meant to split
    set -- $pair
    run check "$data/$1" "$data/$2"
    [ "$rc" -eq 0 ] && ! grep -qE 'sensor frame parameter|bytes are needed|identity code|does not fit (16|32) bits|kernel records' "$work/out" ||
        { fail "check of $1: want no lint finding"; show; }
done

finish "ostrel check as lint"
