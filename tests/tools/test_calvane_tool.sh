#!/usr/bin/env bash
# `calvane dump` on files it cannot read and with -v, as a person runs it.
# Usage: test_calvane_tool.sh PATH_TO_CALVANE
. "$(dirname "$0")/tool_test_lib.sh"

# A file that never ends must not hang the test when the tool reads it.
run_bounded() {
    timeout 60 "$tool" "$@" >"$work/out" 2>"$work/err"
    rc=$?
}

escape_ere() { printf '%s' "$1" | sed 's/[][\.*^$(){}+?|/]/\\&/g'; }

run_bounded dump
if [ "$rc" -ne 0 ] || ! grep -q '^records:' "$work/out"; then
    fail "dump of the bundled sample: want status 0 and a record table"
    show
fi
cp "$work/out" "$work/sample.out"

# --- Files that cannot be read: one line naming the file and the cause. ---
mkdir "$work/folder"
: >"$work/empty.cmc"
mkfifo "$work/pipe.cmc"
# Sparse: no disk space, but one byte more than a 32-bit size can say.
truncate -s 4G "$work/huge.cmc"

# file | cause (extended regular expression)
cases=(
    "$work/absent.cmc|no such file"
    "$work/folder|is a directory, not a blob"
    "/dev/zero|not a regular file"
    "$work/pipe.cmc|not a regular file"
    "$work/huge.cmc|larger than a blob can be \(4 GiB\)"
    "$work/empty.cmc|empty file"
    "$work/empty.cmc/inside|cannot access: Not a directory"
)
# A regular file of /proc whose reading fails.
if [ -r /proc/self/mem ]; then
    cases+=("/proc/self/mem|read error: Input/output error")
fi
if [ "$(id -u)" -ne 0 ]; then
    cp "$work/sample.out" "$work/locked.cmc"
    chmod 000 "$work/locked.cmc"
    cases+=("$work/locked.cmc|cannot be read: Permission denied")
else
    echo "note: running as root, the unreadable-file case cannot be made and is left out"
fi

for entry in "${cases[@]}"; do
    file=${entry%%|*}
    cause=${entry#*|}
    for form in blob nvm; do
        if [ "$form" = blob ]; then
            run_bounded dump "$file"
        else
            run_bounded dump --nvm "$file"
        fi
        lines=$(wc -l <"$work/err")
        if [ "$rc" -ne 1 ] || [ "$lines" -ne 1 ] || [ -s "$work/out" ] ||
            ! grep -qE "^calvane: $(escape_ere "$file"): $cause\$" "$work/err"; then
            fail "dump ($form) $file: want status 1, no output and one line 'calvane: FILE: $cause'; got status $rc, $lines line(s)"
            show
        fi
    done
done

# A control character in a name does not break the one line.
nl_name="$work/two
lines.cmc"
run_bounded dump "$nl_name"
if [ "$rc" -ne 1 ] || [ "$(wc -l <"$work/err")" -ne 1 ] || ! grep -qF 'two\x0alines.cmc: no such file' "$work/err"; then
    fail "dump of a name with a newline: want it escaped on one line"
    show
fi

# A blob the library rejects: the same one-line form.
printf 'not a characterization blob, just some words.\n' >"$work/words.cmc"
run_bounded dump "$work/words.cmc"
if [ "$rc" -ne 1 ] || ! grep -qE "^calvane: $(escape_ere "$work/words.cmc"): rejected: blob header says [0-9]+ bytes, descriptor says 46$" "$work/err"; then
    fail "dump of a rejected blob: want 'calvane: FILE: rejected: CAUSE'"
    show
fi

# --- -vv: the library's diagnostics on stderr, the same dump on stdout. ---
run_bounded dump -vv
if [ "$rc" -ne 0 ] || ! cmp -s "$work/out" "$work/sample.out"; then
    fail "dump -vv of the sample: want the same dump as without -v"
    show
fi
if ! grep -q '^calvane: \[debug\] calvane: record 200 v100 (16 bytes): id of another reader, skipped$' "$work/err" ||
    ! grep -q '^calvane: \[info\] calvane: curve set built from record 19 and 20$' "$work/err" ||
    grep -qvE '^calvane: \[(error|warning|info|debug)\] ' "$work/err"; then
    fail "dump -vv of the sample: want only the library's diagnostics on stderr"
    show
fi
run_bounded dump
if [ -s "$work/err" ]; then
    fail "dump of the sample without -v: want nothing on stderr"
    show
fi

# --- A module memory the library cannot use: the dump goes on (status 0, as
# documented), but that no correction happened is said on stderr too, and
# in --json, for every form of the dump. ---
printf 'not module memory either\n' >"$work/words.nvm"
warning="calvane: warning: module memory $work/words.nvm unusable (vo_nvm: not a module-memory blob (25 bytes)): no lens-shading correction was applied"
for form in text json plane; do
    case $form in
        text) run_bounded dump --nvm "$work/words.nvm" ;;
        json) run_bounded dump --json --nvm "$work/words.nvm" ;;
        plane) run_bounded dump --nvm "$work/words.nvm" --plane 0 -o "$work/plane.pgm" ;;
    esac
    if [ "$rc" -ne 0 ] || [ "$(cat "$work/err")" != "$warning" ]; then
        fail "dump ($form) with unusable module memory: want status 0 and only the warning on stderr"
        show
    fi
done
run_bounded dump --json --nvm "$work/words.nvm"
python3 - "$work/out" "${warning#calvane: warning: }" <<'PY' || { fail "dump --json with unusable module memory: want the warning"; show; }
import json, sys
d = json.load(open(sys.argv[1]))
assert d["warnings"] == [sys.argv[2]], d["warnings"]
assert d["module_memory"]["error"].startswith("vo_nvm: not a module-memory blob"), d["module_memory"]
assert d["lens_shading_correction"]["applied"] is False
PY
run_bounded dump --json --nvm "$(dirname "$tool")/../share/calvane/sample_module.nvm"
python3 -c 'import json, sys; assert json.load(open(sys.argv[1]))["warnings"] == []' "$work/out" 2>/dev/null &&
    [ ! -s "$work/err" ] || { fail "dump --json with the sample's module memory: want no warning"; show; }

# --- Slots: what each one holds comes from the library's slot list, so
# every kept record and every place inside one is told as such, never as
# a bare "filled". ---
sed -n '/^slots:$/,/^[^ ]/p' "$work/sample.out" >"$work/slots"
[ "$(grep -c '^  ' "$work/slots")" -gt 50 ] || fail "sample slots: want the slot lines"
grep -E '^  [a-z0-9_]+ \[[^]]*\]: filled$' "$work/slots" && fail "sample slots: a slot is summarised as a bare 'filled'"
# The slot list says which slots hold a whole record and which a place in
# one; the sample fills them all.
slot_list=$(dirname "$0")/../../calvane/include/calvane/cmc.h
checked=0
while read -r name holds within; do
    summary=$(sed -n "s/^  $name \[[^]]*\]: //p" "$work/slots")
    case $holds in
        record) [[ $summary == "record ${name#record_} v"* ]] || fail "slot $name: want its record's header, got '$summary'" ;;
        inside) [[ $summary =~ ^byte\ [0-9]+\ of\ record\ ${within#record_}$ ]] || [ "$name" = record_1_name ] ||
            fail "slot $name: want 'byte N of record ${within#record_}', got '$summary'" ;;
        *) continue ;;
    esac
    checked=$((checked + 1))
done < <(sed -n 's/^ *X([^,]*, *\([a-z0-9_]*\), *\([a-z]*\), *\([a-z0-9_]*\),.*/\1 \2 \3/p' "$slot_list")
[ "$checked" -gt 30 ] || fail "sample slots: only $checked record and inside slots read from $slot_list"

# --- Standard input: streamed to a temporary file, never held, and refused
# past the size a blob can have, like a file. An endless stream ends in one
# line and status 1, with memory far below the bound. ---
mkdir "$work/tmp"
TMPDIR=$work/tmp timeout 500 /usr/bin/time -f '%M' -o "$work/rss" "$tool" dump - </dev/zero >"$work/out" 2>"$work/err"
rc=$?
if [ "$rc" -ne 1 ] || [ "$(cat "$work/err")" != "calvane: standard input: larger than a blob can be (4 GiB)" ]; then
    fail "dump - of an endless stream: want status 1 and one line naming the bound; got status $rc"
    show
fi
rss_kib=$(tail -n 1 "$work/rss")
[ "${rss_kib:-0}" -lt $((1024 * 1024)) ] || fail "dump - of an endless stream: peak memory $rss_kib KiB, want under 1 GiB"
[ -z "$(ls -A "$work/tmp")" ] || fail "dump - of an endless stream: the temporary copy was left behind"
: | run_bounded dump -
[ "$rc" -eq 1 ] && [ "$(cat "$work/err")" = "calvane: standard input: empty file" ] ||
    { fail "dump - of nothing: want 'empty file'"; show; }

finish test_calvane_tool
