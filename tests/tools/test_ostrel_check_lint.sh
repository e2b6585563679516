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

# The samples hold nothing of the kind.
for pair in "graph_descriptor.xml graph_settings.xml" "graph_descriptor_zelu5.xml graph_settings_zelu5.xml"; do
    # shellcheck disable=SC2086 # the pair is meant to split
    set -- $pair
    run check "$data/$1" "$data/$2"
    [ "$rc" -eq 0 ] && ! grep -qE 'sensor frame parameter|bytes are needed|identity code|does not fit 16 bits' "$work/out" ||
        { fail "check of $1: want no lint finding"; show; }
done

finish "ostrel check as lint"
