#!/usr/bin/env bash
# Runs `ostrel formats`: the catalogue listing, the buffer questions a HAL
# engineer asks (stride, frame size, tile-status layout), and the command
# line's refusals.
# Usage: test_ostrel_formats.sh PATH_TO_OSTREL
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"

# expect_lines NAME ARGS...: runs the tool, expects status 0, nothing on
# stderr, and every line given on stdin somewhere in its output.
expect_lines() {
    local name=$1
    shift
    run "$@"
    if [ "$rc" -ne 0 ] || [ -s "$work/err" ]; then
        fail "$name: status $rc, or messages on stderr"
        show
        return
    fi
    while IFS= read -r line; do
        grep -qxF -- "$line" "$work/out" || fail "$name: no line '$line'"
    done
}

# expect_status NAME STATUS STDERR_PATTERN ARGS...: a refusal, with one line on stderr.
expect_status() {
    local name=$1 status=$2 pattern=$3
    shift 3
    run "$@"
    if [ "$rc" -ne "$status" ]; then
        fail "$name: status $rc, expected $status"
        show
    elif ! grep -qE -- "$pattern" "$work/err"; then
        fail "$name: stderr does not match '$pattern'"
        show
    elif [ -s "$work/out" ]; then
        fail "$name: output on stdout"
        show
    fi
}

# --- The listing: a header and one row per catalogue format. -------------
run formats
if [ "$rc" -ne 0 ] || [ -s "$work/err" ]; then
    fail "listing: status $rc, or messages on stderr"
    show
else
    head -n 1 "$work/out" | grep -qE '^NAME +CODE +VALUE +FAMILY +BPP +DEPTH +PLANES +COMPRESSED$' ||
        fail "listing: header is '$(head -n 1 "$work/out")'"
    rows=$(($(wc -l <"$work/out") - 1))
    [ "$rows" -eq 85 ] || fail "listing: $rows rows, expected 85"
    # Rows whose every column is known: first, last, planar, compressed, quirky.
    while IFS= read -r expected; do
        awk -v want="$expected" '{ $1 = $1 } $0 == want { found = 1 } END { exit !found }' "$work/out" ||
            fail "listing: no row '$expected'"
    done <<'EOF'
SRGB48 SR48 0x53523438 sRGB 48 15 - no
YUV420_8_SP NV12 0x4E563132 YUV 12 8 Y:8,UV:8 no
YUV420_8_PL_C CIYU 0x43495955 YUV 12 8 Y:8,U:8,V:8 yes
YUV420_10_PL V420 0x56343230 YUV 24 10 Y:16,U:16,V:16 no
YUV420_8_PL_REV YV12 0x59563132 YUV 12 8 Y:8,V:8,U:8 no
GRBG_12_LI CSL6 0x43534C36 BAYER 12 10 - no
BGGR_10_C BG1C 0x42473143 BAYER 16 10 - yes
MOT_VEC MOVE 0x4D4F5645 META 32 32 - no
EOF
    names=$(awk 'NR > 1 { print $1 }' "$work/out" | sort | uniq -d)
    [ -z "$names" ] || fail "listing: names listed twice: $names"
    [ "$(awk 'NR > 1 && $NF == "yes"' "$work/out" | wc -l)" -eq 19 ] || fail "listing: not 19 compressed formats"
fi

# --- Buffer questions. ------------------------------------------------------
expect_lines "NV12 by code" formats NV12 --width 1921 --height 1080 <<'EOF'
name: YUV420_8_SP
code: NV12 0x4E563132
planes: Y:8 UV:8
compressed: no
stride: 1984
frame size: 3214080
EOF
expect_lines "NV12 by name, 1920x1080" formats YUV420_8_SP --width 1920 --height 1080 <<'EOF'
stride: 1920
frame size: 3110400
EOF
expect_lines "code value" formats 0x54494c45 --width=1920 --height=1080 <<'EOF'
name: TileYUV420_8_SP
stride: 1920
frame size: 3133440
EOF
expect_lines "raw 10-bit" formats BGGR_10 --width 1920 --height 1080 <<'EOF'
stride: 3840
frame size: 4147200
EOF
expect_lines "compressed NV12" formats CN12 --width 1920 --height 1080 <<'EOF'
name: YUV420_8_SP_C
compressed: yes
stride: 1920
frame size: 3141632
tile status plane 0: offset 3133440, size 2040
tile status plane 1: offset 3137536, size 1020
EOF
grep -q 'tile status plane 2' "$work/out" && fail "compressed NV12: a third tile-status plane"
expect_lines "compressed raw with a given stride" formats BGGR_10_C --width 1920 --height 1080 --bpl 3840 <<'EOF'
stride: 3840 (given)
frame size: 4153344
tile status plane 0: offset 4149248, size 4050
EOF
expect_lines "compressed planar" formats CIYU --width 1920 --height 1080 --bpl 1920 <<'EOF'
frame size: 3125248
tile status plane 0: offset 3112960, size 2025
tile status plane 1: offset 3117056, size 507
tile status plane 2: offset 3121152, size 507
EOF
expect_lines "compressed without a layout" formats YUV420_12_PL_C --width 1920 --height 1080 <<'EOF'
compressed: yes
frame size: 3110400
tile status: none (this code has no compressed layout; the frame is sized as uncompressed)
EOF
expect_lines "entry without a frame" formats IR <<'EOF'
name: IR
code: IR16 0x49523136
family: IR
EOF
grep -q '^stride' "$work/out" && fail "entry without a frame: a stride was printed"
expect_lines "help" formats --help <<'EOF'
Usage: ostrel formats [-v] [--json]
EOF

# --- Refusals. ----------------------------------------------------------
expect_status "unknown format" 1 "^ostrel: nv12: not a format name" formats nv12
expect_status "unknown code value" 1 "^ostrel: 0x12345678: not a format name" formats 0x12345678 --width 1 --height 1
expect_status "width without height" 2 "both --width and --height" formats NV12 --width 64
expect_status "size without format" 2 "need a FORMAT" formats --width 64 --height 2
expect_status "negative width" 2 "'--width' needs a number" formats NV12 --width -1 --height 2
expect_status "width beyond 32 bits" 2 "'--width' needs a number" formats NV12 --width 4294967296 --height 2
expect_status "junk height" 2 "'--height' needs a number" formats NV12 --width 64 --height 12abc
expect_status "missing value" 2 "'--bpl' needs a number" formats NV12 --width 64 --height 2 --bpl
expect_status "two formats" 2 "one format at a time" formats NV12 NV21
expect_status "unknown option" 2 "unknown option '--depth'" formats NV12 --depth 8

# Sizes are printed as the library computes them, in 32 bits; whenever that
# is not what the frame takes (wrapped, or rounded in single precision) a
# warning with the true size goes to standard error and into --json. One
# case per size rule: rows, 1.5 rows, tiled rows, and a compressed layout,
# whose true size is only known from below.
# FORMAT ARGS | printed frame size | warning
while IFS='|' read -r args size warning; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    run formats $args
    if [ "$rc" -ne 0 ] || ! grep -qxF "frame size: $size" "$work/out" ||
        [ "$(cat "$work/err")" != "ostrel: warning: $warning" ]; then
        fail "formats $args: want status 0, 'frame size: $size' and the warning '$warning'"
        show
    fi
    # shellcheck disable=SC2086
    run formats --json $args
    python3 - "$work/out" "$size" "$warning" <<'PY' || { fail "formats --json $args: want the warning in the frame"; show; }
import json, sys
frame = json.load(open(sys.argv[1]))["frame"]
assert frame["frame_size"] == int(sys.argv[2]) and frame["warnings"] == [sys.argv[3]], frame
PY
done <<'EOF'
BGGR_8 --width 65536 --height 65536|0|BGGR_8 65536x65536: the frame size 0 is wrapped in 32 bits; the frame takes 4294967296 bytes
NV12 --width 4294967295 --height 65537 --bpl 4294967295|2147385344|YUV420_8_SP 4294967295x65537: the frame size 2147385344 is wrapped in 32 bits; the frame takes 422218907418622 bytes
NV12 --width 1 --height 1 --bpl 16777217|25165824|YUV420_8_SP 1x1: the frame size 25165824 is rounded in single precision; the frame takes 25165825 bytes
TILE --width 64 --height 4294967295 --bpl 64|0|TileYUV420_8_SP 64x4294967295: the frame size 0 is wrapped in 32 bits; the frame takes 412316860416 bytes
CN12 --width 4294967295 --height 65537 --bpl 4294967295|8290304|YUV420_8_SP_C 4294967295x65537: the frame size 8290304 is wrapped in 32 bits; the frame takes at least 281479271612415 bytes
EOF
expect_lines "no warning for a real frame" formats BGGR_8 --width 64 --height 2 <<'EOF'
frame size: 128
EOF

# The tool's true size follows the library's size rule of each code: at
# sizes that fit 32 bits they agree for every format of the catalogue, odd
# sizes included, so a code sized by another rule in the tool shows here.
python3 - "$tool" <<'PY' || fail "a format's true size differs from the library's at an ordinary size"
import json, subprocess, sys
tool = sys.argv[1]
listing = subprocess.run([tool, "formats", "--json"], capture_output=True, check=True).stdout
names = [f["name"] for f in json.loads(listing)["formats"]]
assert len(names) > 50, names
bad = []
for name in names:
    for width, height in ((1921, 1081), (4208, 3120)):
        run = subprocess.run([tool, "formats", name, "--width", str(width), "--height", str(height)],
                             capture_output=True, text=True)
        if run.returncode != 0 or "warning" in run.stderr:
            bad.append((name, width, height, run.returncode, run.stderr.strip()))
for case in bad:
    print("FAIL:", case, file=sys.stderr)
sys.exit(1 if bad else 0)
PY

finish "ostrel formats"
