#!/usr/bin/env bash
# Checks the dynamic symbol table of libostrel: the public API is exported,
# and nothing else is, in particular nothing of expat or zlib, which would
# clash with the host's own copies.
#
# Usage: test_exports.sh NM LIBOSTREL INCLUDE_DIR
set -u

nm=${1:?} lib=${2:?} include=${3:?}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

raw=$("$nm" -D --defined-only "$lib" | awk '{ print $NF }') || { echo "FAIL: $nm cannot read $lib" >&2; exit 1; }
# Demangled, without ABI tags: ostrel_key_map[abi:cxx11] is ostrel_key_map.
demangled=$("$nm" -D --defined-only -C "$lib" | cut -d' ' -f3- | sed 's/\[abi:[a-z0-9]*\]//g')
[ -n "$demangled" ] || { echo "FAIL: no exported symbols in $lib" >&2; exit 1; }

for symbol in ostrel_key_map vo_log_common_debug vo_log_common_set_sink vo_cipr_malloc vo_cipr_free \
    vo_css_debug start_logging g_vo_log_common_level g_vo_log_dump_path vo_trace_enabled_tags vo_dump_to_file \
    vo_cipr_buffer_create _validate_buffer_bitfield vo_cipr_create vo_list_append; do
    grep -qxF "$symbol" <<<"$demangled" || fail "not exported: $symbol"
done
for class in GraphConfigNode OstrelParser NodeIterator ItemUID; do
    grep -q "^Ostrel::$class::" <<<"$demangled" || fail "no member of Ostrel::$class is exported"
done

leaked=$(grep -iE '^(XML_|gz|inflate|deflate|crc32|adler32|zlib|z_)|expat' <<<"$raw")
[ -z "$leaked" ] || fail "expat or zlib symbols exported: $(tr '\n' ' ' <<<"$leaked")"

# Every other export must belong to the public API: a name that a public
# header declares, either plain or as the first name inside the Ostrel
# namespace (so vtables, typeinfo and thunks of public classes pass, an
# exported internal class does not). The std templates instantiated for
# public types are exported with them and are not API of their own. Names
# starting with '_' are linker and sanitizer bookkeeping.
declare -A declared
for word in $(perl -0777 -pe 's{/\*.*?\*/}{}gs; s{//[^\n]*}{}g' "$include"/ostrel/*.h |
    grep -oE '[A-Za-z_][A-Za-z0-9_]*' | sort -u); do
    declared[$word]=1
done
while IFS= read -r symbol; do
    head=${symbol%%[(<]*}
    case $head in
        _* | *std::* | *__gnu_cxx::*) continue ;;
        *Ostrel::*) name=${head#*Ostrel::} name=${name%%::*} ;;
        *) name=$head ;;
    esac
    [[ $name =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] && [ -n "${declared[$name]:-}" ] ||
        fail "exported but not declared in a public header: $symbol"
done <<<"$demangled"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "exports of $lib: public API only"
