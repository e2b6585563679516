#!/usr/bin/env bash
# Installs the build tree into a fresh prefix and uses it the way a user
# would: a program built with pkg-config, a CMake project with
# find_package(ostrel), and the installed tool, also after the prefix moved.
#
# Usage: test_install.sh BUILD_DIR CMAKE CXX LIBDIR BINDIR DATADIR CONSUMER_DIR [EXTRA_FLAGS [MANDIR]]
# EXTRA_FLAGS go to every compile and link of the consumer (the sanitizer
# flags when the tree was built with them). MANDIR is where the man pages
# go, empty when the build made none (no help2man).
set -u

build=${1:?} cmake=${2:?} cxx=${3:?} libdir=${4:?} bindir=${5:?} datadir=${6:?} consumer=${7:?}
extra_flags=${8:-}
mandir=${9:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# step NAME COMMAND...: runs a step quietly; shows its log when it fails.
step() {
    local name=$1
    shift
    if ! "$@" >"$work/log" 2>&1; then
        echo "FAIL: $name: $*" >&2
        tail -n 40 "$work/log" >&2
        exit 1
    fi
}

step "install" "$cmake" --install "$build" --prefix "$prefix"
prefix=$(cd "$prefix" && pwd -P)

for file in "$bindir/ostrel" "$libdir/libostrel.so" include/ostrel/ostrel.h \
    "$libdir/cmake/ostrel/ostrelConfig.cmake" "$libdir/pkgconfig/ostrel.pc" \
    "$datadir/ostrel/graph_descriptor.xml" "$datadir/ostrel/graph_settings.xml"; do
    [ -e "$prefix/$file" ] || fail "not installed: $file"
done

# The help a person finds where they look: a man page per tool (when the
# build could make them) and bash completion that knows the commands.
if [ -n "$mandir" ]; then
    for tool in ostrel calvane; do
        page=$prefix/$mandir/man1/$tool.1
        if [ ! -s "$page" ]; then
            fail "not installed: $mandir/man1/$tool.1"
        elif ! grep -A1 '^\.SH NAME' "$page" | grep -qF "$tool \- "; then
            fail "$mandir/man1/$tool.1 has no NAME line for $tool"
        fi
    done
    grep -q '^\.SS ostrel check' "$prefix/$mandir/man1/ostrel.1" ||
        fail "the ostrel man page does not describe each command (no 'ostrel check')"
else
    echo "note: the build made no man pages (no help2man); not checked"
fi
completions=$prefix/$datadir/bash-completion/completions
for tool in ostrel calvane; do
    # shellcheck disable=SC1090 # the installed file is the one under test
    if [ ! -s "$completions/$tool" ] || ! bash -c ". '$completions/$tool' && complete -p $tool" >/dev/null 2>&1; then
        fail "bash completion for $tool not installed in $datadir/bash-completion/completions or does not register"
    fi
done

sample=$prefix/$datadir/ostrel/graph_descriptor.xml
# What the consumer must report, read from the file itself: its version, and
# one node per element below the top element (comments do not count).
want_version=$(perl -ne 'if (/<graph_descriptor\b[^>]*\bversion="([^"]*)"/) { print $1; exit }' "$sample")
want_nodes=$(perl -0777 -ne 's/<!--.*?-->//gs; my $n = () = /<[A-Za-z_]/g; print $n - 1' "$sample")
want="version: $want_version"$'\n'"nodes: $want_nodes"

# check_consumer NAME BINARY: runs it on the installed sample, without any
# help from the environment to find the library.
check_consumer() {
    local name=$1 binary=$2 got
    got=$(env -u LD_LIBRARY_PATH "$binary" "$sample" 2>"$work/err")
    local rc=$?
    [ "$rc" -eq 0 ] && [ "$got" = "$want" ] ||
        fail "$name consumer: status $rc, output '$got' (want '$want'): $(cat "$work/err")"
    ldd "$binary" | grep -q "libostrel\.so.* => $prefix/$libdir/" ||
        fail "$name consumer does not use the installed libostrel: $(ldd "$binary" | grep ostrel)"
}

# --- pkg-config. The .pc file names the configured prefix; point it at the
# --- one used here.
pc_flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --define-variable=prefix="$prefix" \
    --cflags --libs ostrel) || fail "pkg-config does not know ostrel"
# shellcheck disable=SC2086 # flag lists are meant to split
step "pkg-config build" "$cxx" -std=c++17 $extra_flags "$consumer/consumer.cpp" -o "$work/consumer_pc" \
    $pc_flags -Wl,-rpath,"$prefix/$libdir"
check_consumer pkg-config "$work/consumer_pc"

# --- CMake, find_package(ostrel CONFIG).
step "cmake configure" "$cmake" -S "$consumer" -B "$work/consumer_build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$extra_flags" -DCMAKE_EXE_LINKER_FLAGS="$extra_flags"
step "cmake build" "$cmake" --build "$work/consumer_build"
check_consumer CMake "$work/consumer_build/consumer"

# --- The installed tool finds its own sample and library, also after the
# --- whole prefix is moved.
check_tool() {
    local where=$1 out rc
    out=$(env -u LD_LIBRARY_PATH "$where/$bindir/ostrel" dump 2>"$work/err")
    rc=$?
    [ "$rc" -eq 0 ] && [ ! -s "$work/err" ] &&
        [ "$(printf '%s\n' "$out" | grep '^# ')" = "# $where/$datadir/ostrel/graph_descriptor.xml"$'\n'"# $where/$datadir/ostrel/graph_settings.xml" ] ||
        fail "tool in $where: status $rc, headers: $(printf '%s\n' "$out" | grep '^# '), stderr: $(cat "$work/err")"
    printf '%s\n' "$out" | grep -qxF '  sensor [type "source", name "sensor"]' ||
        fail "tool in $where: the sample's sensor node is missing from the dump"
}
check_tool "$prefix"
mv "$prefix" "$work/moved"
check_tool "$work/moved"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install checks passed in $prefix (then moved)"
