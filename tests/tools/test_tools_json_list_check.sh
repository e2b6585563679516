#!/usr/bin/env bash
# `ostrel list` and `ostrel check` on the sample and on broken files, the
# --json output of every command read back with a second parser (Python's
# json module), standard input for both tools, and the bash completion.
# Usage: test_tools_json_list_check.sh PATH_TO_OSTREL PATH_TO_CALVANE COMPLETION_DIR
set -u

# shellcheck source=tool_test_lib.sh
. "$(dirname "$0")/tool_test_lib.sh" "$@"
calvane=${2:?usage: $0 OSTREL CALVANE COMPLETION_DIR}
completion_dir=$(cd "${3:?usage: $0 OSTREL CALVANE COMPLETION_DIR}" && pwd)

sample_dir=$(cd "$(dirname "$tool")/../share/ostrel" 2>/dev/null && pwd -P)
[ -n "$sample_dir" ] || { echo "FAIL: no sample directory next to $tool" >&2; exit 1; }
descriptor=$sample_dir/graph_descriptor.xml
settings=$sample_dir/graph_settings.xml
blob=$(dirname "$tool")/../share/calvane/sample_module.cmc

# json_check NAME PYTHON ARGS...: runs the tool with ARGS, then PYTHON with
# the parsed document as `d`; every assert in it must hold.
json_check() {
    local name=$1 program=$2
    shift 2
    "$@" >"$work/out" 2>"$work/err"
    rc=$?
    if ! python3 -c '
import json, sys
d = json.load(open(sys.argv[1]))
exec(sys.argv[2])
' "$work/out" "$program" 2>"$work/py"; then
        fail "$name: the JSON does not parse or a value differs:"
        cat "$work/py" >&2
        show
    fi
}

# --- list: one row per graph, node type and settings node. ---------------
run list
if [ "$rc" -ne 0 ] || [ -s "$work/err" ]; then fail "list: status $rc or messages"; show; fi
for line in \
    "# graph descriptor $descriptor, version \"ZELU6-r2\"" \
    '  id   name                          version   nodes  connections' \
    '  100  preview and still capture     ZELU6-r2  9      8' \
    '  101  video recording with preview  ZELU6-r2  9      8' \
    '  hw             csi_be (from csi2_receiver), csi_be_soc' \
    '  program_group  isys, bayer_pg, yuv_pg (from yuv_pg_template)' \
    "# graph settings $settings, version \"ZELU6-r2.1\"" \
    '  key  id   sensor mode  size       fps  description' \
    '  1    100  0            4208x3120  30   still capture 4208x3120, preview 1280x960' \
    '  5    101  2            1920x1080  60   video snapshot 1920x1080 to the still sink' \
    '  1     2104x1560  60'; do
    grep -qxF -- "$line" "$work/out" || fail "list: no line '$line'"
done
keys=$(awk '/^settings$/ { on = 1; next } /^[^ ]/ { on = 0 } on && $1 ~ /^[0-9]+$/ { printf "%s ", $1 }' "$work/out")
[ "$keys" = "1 2 3 4 5 6 7 " ] || fail "list: want the settings in file order, got keys: $keys"

# Files are told apart by content, in any order, from standard input too.
"$tool" list - <"$settings" >"$work/out" 2>"$work/err"
[ "$?" -eq 0 ] && [ "$(head -n 1 "$work/out")" = '# graph settings standard input, version "ZELU6-r2.1"' ] ||
    { fail "list - of the settings"; show; }
printf '<graph_settings version="1"><other/></graph_settings>\n' >"$work/neither.xml"
run list "$work/neither.xml" "$descriptor"
if [ "$rc" -ne 1 ] || ! grep -qxF "# graph descriptor $descriptor, version \"ZELU6-r2\"" "$work/out" ||
    [ "$(cat "$work/err")" != "ostrel: $work/neither.xml: neither a graph descriptor (no 'graphs' or 'nodes') nor graph settings (no 'settings' element)" ]; then
    fail "list of a file of neither kind: want status 1, its cause, and the good file still listed"
    show
fi

# --- check: every settings node built; failures one line each. ------------
run check
if [ "$rc" -ne 0 ] || [ "$(tail -n 1 "$work/out")" != "7 settings, 7 built, 0 failed" ] || grep -q '^settings key' "$work/out"; then
    fail "check of the sample: want status 0, no failure and the count line"
    show
fi

# Settings 2 asks for a graph the descriptor lacks, settings 4 for a sensor
# mode the file lacks; settings 1 names a format the catalogue lacks.
sed -e 's/<settings key="2" id="100"/<settings key="2" id="999"/' \
    -e '/<settings key="4"/,/<\/settings>/ s/mode_id="1"/mode_id="7"/' \
    -e '/<settings key="1"/,/<\/settings>/ s/<sensor mode_id="0"><port_0 /<sensor mode_id="0"><port_0 format="BGGR_11" /' \
    "$settings" >"$work/broken_settings.xml"
run check "$work/broken_settings.xml"
cp "$work/out" "$work/check.out"
if [ "$rc" -ne 1 ] || [ "$(tail -n 1 "$work/out")" != "7 settings, 5 built, 2 failed" ]; then
    fail "check of broken settings: want status 1 and '7 settings, 5 built, 2 failed'"
    show
fi
for line in \
    "# settings $work/broken_settings.xml" \
    'settings key 2: failed, OSTREL_ERR_DATA (-8): [error] could not find graph with id 999 from graph descriptor' \
    'warning: settings key 2: id 999 names no graph of the descriptor' \
    "warning: settings key 1: sensor:port_0: unknown format 'BGGR_11'"; do
    grep -qxF -- "$line" "$work/check.out" || fail "check of broken settings: no line '$line'"
done
grep -qE '^settings key 4: failed, OSTREL_ERR_DATA \(-8\): .*\[error\] Sensor Mode 7 not in the list of available modes' "$work/check.out" ||
    fail "check of broken settings: settings key 4 is not reported with the library's error"
[ "$(grep -c '^settings key' "$work/check.out")" -eq 2 ] || fail "check of broken settings: want exactly two failure lines"

# Connections whose ends name nothing are found even before a build reaches them.
sed -e 's/sink="preview"\/>/sink="preview_sink"\/>/' \
    -e 's/source="isys:output" sink="bayer_pg:input"/source="isys:output" sink="bayer_pg:bogus"/' \
    "$descriptor" >"$work/broken_descriptor.xml"
"$tool" check --settings - "$work/broken_descriptor.xml" <"$settings" >"$work/out" 2>"$work/err"
rc=$?
for line in "# settings standard input" \
    "warning: graph 100: connection isys:output -> bayer_pg:bogus: node 'bayer_pg' has no port 'bogus'" \
    "warning: graph 101: connection yuv_pg:preview_out -> preview_sink: no node 'preview_sink'" \
    "7 settings, 1 built, 6 failed"; do
    grep -qxF -- "$line" "$work/out" || { fail "check of a broken descriptor: no line '$line'"; show; }
done
[ "$rc" -eq 1 ] || fail "check of a broken descriptor: status $rc"
expect_usage() {
    run "$@"
    [ "$rc" -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && [ ! -s "$work/out" ] ||
        { fail "usage error '$*': want status 2 and one line"; show; }
}
expect_usage check "$descriptor" "$settings" "$settings"
run check "$settings" "$settings"
[ "$rc" -eq 1 ] && grep -q "a second graph settings file; give one of each" "$work/err" ||
    { fail "check of two settings files: want the refusal"; show; }

# --- JSON: one document per command, read back by a second parser. --------
json_check "dump --json" '
assert [f["path"] for f in d["files"]] == ["-", "'"$work"'/absent.xml"]
items = d["files"][0]["items"]
modes = next(i for i in items if i["key"] == "sensor_modes")["items"]
assert {"key": "sensor_type", "value": "raw_bayer"} in modes
mode2 = [m for m in modes if m["key"] == "sensor_mode" and {"key": "name", "value": "2"} in m["items"]][0]
assert {"key": "fps", "value": 60} in mode2["items"]
assert d["files"][1]["error"] == "no such file"
' "$tool" dump --json - "$work/absent.xml" <"$settings"
[ "$rc" -eq 1 ] || fail "dump --json with a missing file: status $rc, want 1"

json_check "list --json" '
desc, sets = d["files"]
assert desc["kind"] == "descriptor" and desc["version"] == "ZELU6-r2"
assert [(g["id"], g["nodes"], g["connections"]) for g in desc["graphs"]] == [(100, 9, 8), (101, 9, 8), (102, 7, 6), (103, 5, 4)]
csi = next(n for n in desc["nodes"] if n["name"] == "csi_be")
assert csi == {"name": "csi_be", "type": "hw", "base_node": "csi2_receiver", "ports": 2, "kernels": 0}, csi
assert sets["kind"] == "settings" and [s["key"] for s in sets["settings"]] == [1, 2, 3, 4, 5, 6, 7]
assert sets["settings"][2] == {"key": 3, "id": 101, "description": "video 1920x1080, preview 1280x720",
                               "sensor_mode": "2", "width": 1920, "height": 1080, "fps": 60}, sets["settings"][2]
assert sets["sensor_modes"][1] == {"name": "1", "width": 2104, "height": 1560, "fps": 60}
' "$tool" list --json

json_check "query --json" '
assert d["strict"] is False and d["criteria"] == [{"path": "id", "value": "101"}, {"path": "width", "value": "1920"}]
assert [(m["key"], m["values"]["width"], m["unmet"]) for m in d["matches"]] == \
    [(3, 1920, []), (4, 1280, ["width"]), (5, 1920, [])], d["matches"]
' "$tool" query --json id=101 width=1920
json_check "query --json without a match" 'assert d["matches"] == []' "$tool" --json query key=42
[ "$rc" -eq 1 ] || fail "query --json without a match: status $rc, want 1"

json_check "graph --json" '
assert d["settings_key"] == 3 and d["matches"] == 1
assert d["graph"]["id"] == 101 and {"target": "dvs", "value": "1"} in d["graph"]["overrides"]
names = [n["name"] for n in d["nodes"]]
assert names[:3] == ["sensor", "csi_be", "isys"], names
sensor = d["nodes"][0]
out = sensor["ports"][0]
assert (out["name"], out["direction"], out["peers"], out["width"], out["height"], out["format"]) == \
    ("port_0", "out", ["csi_be:input"], 1920, 1080, "BGGR_10"), out
assert out["buffer"]["stride"] == 3840 and out["buffer"]["frame_size"] == 4147200, out["buffer"]
yuv = next(n for n in d["nodes"] if n["name"] == "yuv_pg")
assert yuv["exec_ctx_id"] == 1 and yuv["attributes"]["tuning_mode"] == 2
video = next(p for p in yuv["ports"] if p["name"] == "video_out")
assert video["choices"] == {"format": ["YUV420_8_SP", "YUV420_10_SP"]}
assert {"from": "sensor:port_0", "to": "csi_be:input", "found": True} in d["links"]
' "$tool" graph --json key=3
json_check "graph --json --tree" '
assert d["settings_key"] == 1
assert {"key": "key", "value": 1} in d["items"]
' "$tool" graph key=1 --tree --json
run graph --json --dot key=1
[ "$rc" -eq 2 ] || fail "graph --json --dot: want a usage error"

json_check "formats --json" '
nv12 = next(f for f in d["formats"] if f["fourcc"] == "NV12")
assert nv12["code"] == 0x4E563132 and nv12["name"] == "YUV420_8_SP" and nv12["compressed"] is False, nv12
' "$tool" formats --json
json_check "formats --json FORMAT" '
assert d["format"]["name"] == "YUV420_8_SP"
f = d["frame"]
assert (f["width"], f["height"], f["stride_given"], f["tile_status"], f["warnings"]) == (64, 2, False, None, [])
assert f["frame_size"] == f["stride"] * 3, f
' "$tool" formats NV12 --json --width 64 --height 2

json_check "check --json" '
assert (d["settings_count"], d["built"], d["failed"]) == (7, 5, 2)
failed = [r for r in d["results"] if not r["built"]]
assert [(r["key"], r["status"], r["status_code"]) for r in failed] == [(2, "OSTREL_ERR_DATA", -8), (4, "OSTREL_ERR_DATA", -8)]
assert {"level": "error", "tag": "OSTREL[XOS]", "text": "could not find graph with id 999 from graph descriptor"} in failed[0]["messages"]
assert {"kind": "unserved_settings", "subject": "settings key 2", "text": "id 999 names no graph of the descriptor"} in d["warnings"]
' "$tool" check --json "$work/broken_settings.xml"
[ "$rc" -eq 1 ] || fail "check --json of broken settings: status $rc, want 1"

json_check "calvane dump --json" '
assert d["accepted"] is True and d["error"] is None and d["header"]["form"] == "whole blob"
assert d["blob"]["path"] == "-" and d["blob"]["size"] == d["header"]["declared_size"]
first = d["records"][0]
assert (first["offset"], first["id"], first["result"]) == (24, 1, "handled") and "record_1_name" in first["slots"]
assert {"offset": 12456, "id": 200, "version": 100, "size": 16, "result": "skipped", "code": None, "slots": [],
        "reason": "id of another reader"} in d["records"]
assert d["others"]["record"] == 722 and d["others"]["value"] == 5
assert any(s["name"] == "record_1_name" and s["summary"].endswith(": \"demo-module-a2\"") for s in d["slots"])
assert d["lens_shading_correction"] is None
' "$calvane" dump --json - <"$blob"
json_check "calvane dump --json --nvm" '
c = d["lens_shading_correction"]
assert c["applied"] is True and c["status"].startswith("lens shading corrected with 2 module tables"), c
assert [(t["table"], t["module_table"], t["planes"], t["corrected_planes"]) for t in c["tables"]] == [(0, 1, 12, 3), (1, 2, 12, 3)]
assert all(t["before"] != t["after"] for t in c["tables"])
' "$calvane" dump --json --nvm "$(dirname "$blob")/sample_module.nvm" "$blob"
head -c 100 "$blob" >"$work/short.cmc"
json_check "calvane dump --json of a rejected blob" '
assert d["accepted"] is False and d["error"].startswith("blob header says"), d["error"]
assert d["records"] == [] and d["slots"] == []
' "$calvane" --json dump "$work/short.cmc"
[ "$rc" -eq 1 ] || fail "calvane dump --json of a rejected blob: status $rc, want 1"

# --- calvane: standard input, verbosity and version like ostrel. ----------
"$calvane" dump - <"$blob" >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 0 ] && grep -q '^blob: standard input (' "$work/out" || { fail "calvane dump -"; show; }
"$calvane" dump -v - <"$work/short.cmc" >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -ne 1 ] || ! grep -q '^calvane: \[error\] ' "$work/err"; then
    fail "calvane dump -v of a rejected blob: want the library's error labelled like ostrel's"
    show
fi
"$calvane" -vv dump >"$work/out" 2>"$work/err"
grep -q '^calvane: \[debug\] ' "$work/err" && ! grep -qvE '^calvane: \[(error|warning|info|debug)\] ' "$work/err" ||
    { fail "calvane -vv dump: want the debug messages, labelled"; show; }
"$calvane" -v dump >"$work/out" 2>"$work/err"
grep -q '\[debug\]' "$work/err" && { fail "calvane -v dump: debug messages belong to -vv"; show; }
for args in "--version" "dump --version"; do
    # shellcheck disable=SC2086 # the words of each case are meant to split
    out=$("$calvane" $args)
    [[ $out =~ ^calvane\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "calvane $args: got '$out'"
done
out=$("$tool" list --version)
[[ $out =~ ^ostrel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "ostrel list --version: got '$out'"

# --- Bash completion. -----------------------------------------------------
# complete_words SCRIPT FUNCTION WORDS...: the completions of the last word.
complete_words() {
    local script=$1 function=$2
    shift 2
    bash -c '
        . "$1"; f=$2; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        "$f"; printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "
    ' _ "$script" "$function" "$@"
}
got=$(complete_words "$completion_dir/ostrel" _ostrel "$tool" "")
[ "$got" = "--help --json --verbose --version -h -v -vv check dump formats frame-params graph kernels list query " ] ||
    fail "completion of a command: got '$got'"
got=$(complete_words "$completion_dir/ostrel" _ostrel "$tool" -v graph --d)
[ "$got" = "--descriptor --dot " ] || fail "completion of graph options after -v: got '$got'"
mkdir "$work/files" && touch "$work/files/a.xml" "$work/files/b.XML.GZ" "$work/files/c.txt"
got=$(cd "$work/files" && complete_words "$completion_dir/ostrel" _ostrel "$tool" check "")
[ "$got" = "a.xml b.XML.GZ " ] || fail "completion of graph files: got '$got'"
got=$(complete_words "$completion_dir/ostrel" _ostrel "$tool" formats YUV420_8)
[[ $got == *YUV420_8_SP* ]] || fail "completion of format names: got '$got'"
got=$(complete_words "$completion_dir/calvane" _calvane "$calvane" dump --j)
[ "$got" = "--json " ] || fail "calvane completion of --json: got '$got'"
got=$(complete_words "$completion_dir/calvane" _calvane "$calvane" dump --plane 3 --b)
[ "$got" = "--before " ] || fail "calvane completion of --before after --plane N: got '$got'"

finish "ostrel list, check and --json; calvane --json"
