#!/bin/bash
# The example host at camera open on the samples, the settings read from a
# gzip file as a HAL would ship them, and how it tells what went wrong.
#
# Usage: test_camera_open.sh PATH_TO_CAMERA_OPEN SHARE_DIR
# shellcheck source=tool_test_lib.sh
source "$(dirname "$0")/tool_test_lib.sh" "$1"
share=${2:?usage: $0 PATH_TO_CAMERA_OPEN SHARE_DIR}
descriptor=$share/ostrel/graph_descriptor.xml
cmc=$share/calvane/sample_module.cmc
nvm=$share/calvane/sample_module.nvm
gzip -c "$share/ostrel/graph_settings.xml" >"$work/settings.xml.gz"

# The values are those `ostrel graph`, `kernels` and `frame-params` give for
# settings 3 and `calvane dump` for the sample blobs.
run "$descriptor" "$work/settings.xml.gz" "$cmc" "$nvm"
cat >"$work/expected" <<'OUT'
settings key 3 for sensor mode 2 at 1920x1080
stream 0
  port[isys:output]: 1920x1080 BGGR_10, stride 3840, 4147200 bytes a frame
  port[isys:stats_out]: statistics, no frame buffer
  kernel records: 2, 0 enabled
stream 1
  port[bayer_pg:awb_stats]: statistics, no frame buffer
  port[yuv_pg:preview_out]: 1280x720 YUV420_8_SP, stride 1280, 1382400 bytes a frame
  port[yuv_pg:video_out]: 1920x1080 YUV420_8_SP, stride 1920, 3110400 bytes a frame
  port[yuv_pg:still_out]: not in use
  kernel records: 10, 9 enabled
sensor frame: 4160x2340 at (24, 390), scaled 12/26 by 12/26
characterization of module "demo-module-a2"
  lens shading: 2 tables of 17x13
OUT
if [ "$rc" -ne 0 ] || ! diff "$work/expected" "$work/out" >"$work/diff" || [ -s "$work/err" ]; then
    fail "camera open on the samples: status $rc, or output differs (< expected, > actual):"
    cat "$work/diff" >&2
    show
fi

# Another mode and size: the full array, binned.
run "$descriptor" "$work/settings.xml.gz" "$cmc" "$nvm" 1 1280 960
if [ "$rc" -ne 0 ] || ! grep -qxF 'settings key 2 for sensor mode 1 at 1280x960' "$work/out" ||
    ! grep -qxF 'sensor frame: 4208x3120 at (0, 0), scaled 1/2 by 1/2' "$work/out"; then
    fail "camera open of mode 1 at 1280x960: want settings 2 and its frame parameters"
    show
fi

# What went wrong, in one last line, with status 1.
printf '<graph_settings version="1">\n  <settings key="1">\n</graph_settings>\n' | gzip -c >"$work/broken.xml.gz"
cases=(
    "$work/absent.xml|$work/settings.xml.gz|camera_open: $work/absent.xml: no file: No such file or directory"
    "$descriptor|$work/broken.xml.gz|camera_open: $work/broken.xml.gz: malformed XML: mismatched tag at line 3, column 3"
    "$descriptor|$work/settings.xml.gz|camera_open: no settings for sensor mode 9 at 1920x1080|9"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r d s want mode <<<"$entry"
    if [ -n "$mode" ]; then run "$d" "$s" "$cmc" "$nvm" "$mode" 1920 1080; else run "$d" "$s" "$cmc" "$nvm"; fi
    if [ "$rc" -ne 1 ] || [ "$(tail -n 1 "$work/err")" != "$want" ]; then
        fail "want status 1 and '$want'"
        show
    fi
done
run "$descriptor" "$work/settings.xml.gz" "$cmc" "$work/absent.nvm"
[ "$rc" -eq 1 ] && grep -q 'no characterization' "$work/err" || { fail "a missing module memory: want status 1"; show; }
run "$descriptor"
[ "$rc" -eq 2 ] || fail "too few arguments: want status 2, got $rc"

finish "the example host at camera open"
