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

finish test_calvane_tool
