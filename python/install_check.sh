#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and imports both modules from
# it the way the README says, then again after the prefix has moved: the
# modules find their libraries and the bundled samples relative to
# themselves.
#
# Usage: install_check.sh BUILD_DIR CMAKE PYTHON MODULE_DIR
set -eu

build=${1:?} cmake=${2:?} python=${3:?} module_dir=${4:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || { tail -n 40 "$work/log" >&2; exit 1; }

# From a folder of its own: python -c looks in the current folder first.
use() {
    cd "$work"
    PYTHONPATH="$1/$module_dir" "$python" -c '
import sys, ostrel, calvane
assert ostrel.__file__.startswith(sys.argv[1]), ostrel.__file__
assert calvane.__file__.startswith(sys.argv[1]), calvane.__file__
assert ostrel.Graphs().build({"key": 3}).kernels()
blob, nvm = calvane.sample_files()
assert blob.startswith(sys.argv[1]), blob
assert calvane.parse(open(blob, "rb").read(), open(nvm, "rb").read()).lens_shading
' "$1"
}
use "$work/prefix"
mv "$work/prefix" "$work/moved"
use "$work/moved"
echo "python modules import from $work/prefix and after it moved"
