#!/usr/bin/env bash
# A host that uses both libraries includes all of their headers into one
# translation unit, from C++ and (the plain-C headers) from C. Installs the
# build tree into a fresh prefix and compiles exactly that, so a name that
# two headers define differently is caught here rather than in a host.
#
# Usage: test_public_headers.sh BUILD_DIR CMAKE CXX CC
set -u

build=${1:?} cmake=${2:?} cxx=${3:?} cc=${4:?}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/log" 2>&1; then
    echo "FAIL: install into $prefix" >&2
    tail -n 40 "$work/log" >&2
    exit 1
fi

mapfile -t headers < <(cd "$prefix/include" && find . -name '*.h' | sed 's|^\./||' | sort)
if [ "${#headers[@]}" -lt 10 ]; then
    echo "FAIL: only ${#headers[@]} headers installed under $prefix/include: ${headers[*]}" >&2
    exit 1
fi

# A header is plain C unless it uses C++ outside its extern "C" guards or
# includes a header that does (so an umbrella of C++ headers is C++ too).
declare -A cplusplus
for header in "${headers[@]}"; do
    # C++ constructs, a standard C++ header, or an extern "C" block that no
    # __cplusplus test guards.
    if grep -qE '^[[:space:]]*(namespace|class|template)\b|^enum [A-Za-z_]+ *:|^#include <[a-z_]+>' \
        "$prefix/include/$header" ||
        awk '/^extern "C"/ && previous !~ /__cplusplus/ { found = 1 } NF { previous = $0 } END { exit !found }' \
            "$prefix/include/$header"; then
        cplusplus[$header]=1
    fi
done
changed=1
while [ "$changed" -eq 1 ]; do
    changed=0
    for header in "${headers[@]}"; do
        [ -n "${cplusplus[$header]:-}" ] && continue
        for included in $(sed -n 's/^#include <\([^>]*\)>.*/\1/p' "$prefix/include/$header"); do
            if [ -n "${cplusplus[$included]:-}" ]; then
                cplusplus[$header]=1 changed=1
                break
            fi
        done
    done
done
c_headers=()
for header in "${headers[@]}"; do
    [ -n "${cplusplus[$header]:-}" ] || c_headers+=("$header")
done

failures=0
# compile NAME COMPILER STANDARD SOURCE HEADER...
compile() {
    local name=$1 compiler=$2 std=$3 source=$4 header
    shift 4
    : >"$source"
    for header in "$@"; do echo "#include <$header>" >>"$source"; done
    echo 'int main(void) { return 0; }' >>"$source"
    if ! "$compiler" "-std=$std" -Wall -Wextra -Werror -I"$prefix/include" -c "$source" \
        -o "$work/$name.o" 2>"$work/$name.err"; then
        echo "FAIL: $name: the installed headers do not compile together:" >&2
        head -n 30 "$work/$name.err" >&2
        failures=$((failures + 1))
    fi
}
compile cxx "$cxx" c++17 "$work/all.cpp" "${headers[@]}"
compile c "$cc" c11 "$work/all.c" "${c_headers[@]}"

# Both orders: a clash can depend on which header comes first.
mapfile -t reversed < <(printf '%s\n' "${headers[@]}" | sort -r)
compile cxx_reversed "$cxx" c++17 "$work/all_reversed.cpp" "${reversed[@]}"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "${#headers[@]} headers compile together as C++, ${#c_headers[@]} of them as C"
