# Shared by the tool test scripts; sourced with the tool's path as $1.
# Gives: $tool, a scratch folder $work (removed on exit), fail, run, show
# and finish, which reports and sets the exit status.

tool=${1:?usage: $0 PATH_TO_TOOL}
work=$(mktemp -d)
# Some checks take permissions away inside $work; give them back to remove it.
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ARGS...: runs the tool; leaves status in $rc, output in $work/out and $work/err.
run() {
    "$tool" "$@" >"$work/out" 2>"$work/err"
    rc=$?
}

show() {
    echo "--- stdout:" >&2
    head -n 30 "$work/out" >&2
    echo "--- stderr:" >&2
    head -n 20 "$work/err" >&2
}

# finish NAME: the closing line, and exit status 1 when any check failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "$1: all checks passed"
}
