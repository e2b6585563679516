#!/usr/bin/env bash
# scripts/check_layers against small made-up libraries: each case adds one
# file to a tree that keeps the layers and says whether the check must
# pass, and which words its complaint must hold.
#
# Usage: test_check_layers.sh CHECK_LAYERS
set -u

check=${1:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A library that keeps the layers: a tree file using the log and the
# runtime, a query file using the tree and the camera, a runtime file with
# a header beside it, a kernels header using the camera, headers of the
# query and formats areas that nobody includes yet, public headers of three
# areas.
make_library() {
    local root=$1
    mkdir -p "$root"/src/{runtime,common,tree,formats,camera,query,kernels} "$root"/include/ostrel
    printf '#include <ostrel/ostrel_types.h>\n' >"$root/include/ostrel/graph_config.h"
    printf '#include <ostrel/graph_config.h>\n' >"$root/include/ostrel/graph_camera_util.h"
    printf '#include <stdint.h>\n' >"$root/include/ostrel/ostrel_types.h"
    printf '#define OSTREL_LOG(...)\n' >"$root/src/common/log.h"
    printf '#include "common/log.h"\n#include <ostrel/graph_config.h>\n#include <map>\n' >"$root/src/tree/items.cpp"
    printf '/* reads nodes */\n' >"$root/src/tree/node_read.h"
    printf '#include "tree/node_read.h"\n#include <ostrel/graph_camera_util.h>\n' >"$root/src/query/search.cpp"
    printf '#include <ostrel/graph_config.h>\n' >"$root/src/camera/ports.cpp"
    printf '/* internal */\n' >"$root/src/runtime/internal.h"
    printf '#include "internal.h"\n#include <ostrel/ostrel_types.h>\n' >"$root/src/runtime/memory.cpp"
    printf '#include <ostrel/graph_camera_util.h>\n' >"$root/src/kernels/records.h"
    printf '/* merge */\n' >"$root/src/query/merge.h"
    printf '/* table */\n' >"$root/src/formats/table.h"
}

# run_case NAME FILE CONTENT EXPECTED_STATUS [WORDS]
run_case() {
    local name=$1 file=$2 content=$3 expected=$4 words=${5:-}
    local root=$work/$name
    make_library "$root"
    if [ -n "$file" ]; then
        mkdir -p "$(dirname "$root/$file")"
        printf '%s\n' "$content" >"$root/$file"
    fi
    local output status
    output=$(bash "$check" "$root" 2>&1)
    status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: $name: exit status $status, expected $expected; output: $output" >&2
        failures=$((failures + 1))
    elif [ -n "$words" ] && ! grep -qF -- "$words" <<<"$output"; then
        echo "FAIL: $name: no '$words' in: $output" >&2
        failures=$((failures + 1))
    fi
}

run_case layered "" "" 0 "files keep to the layers"
run_case tree_includes_camera src/tree/lookup.cpp '#include <ostrel/graph_camera_util.h>' 1 \
    "src/tree/lookup.cpp:1: tree (rank 2) includes <ostrel/graph_camera_util.h> of the higher area camera (rank 4)"
run_case tree_includes_query_internal src/tree/options.cpp $'// merge\n#include "query/merge.h"' 1 \
    "src/tree/options.cpp:2: tree (rank 2) includes \"query/merge.h\" of the higher area query"
run_case common_includes_tree src/common/read.h '  #  include "tree/node_read.h"' 1 "of the higher area tree"
run_case runtime_includes_common src/runtime/log.cpp '#include "../common/log.h"' 1 "of the higher area common"
run_case parser_includes_formats src/parser/parse.cpp '#include "formats/table.h"' 1 "its peer area formats"
run_case isp_includes_kernels src/isp/detect.cpp '#include "kernels/records.h"' 1 "of the higher area kernels (rank 7)"
run_case area_without_rank src/extras/x.cpp '#include <map>' 1 "src/extras: an area without a rank"
run_case public_header_without_area include/ostrel/new_api.h '#include <map>' 1 \
    "include/ostrel/new_api.h has no area"
run_case public_header_upwards include/ostrel/ostrel_types.h '#include <ostrel/graph_config.h>' 1 \
    "runtime (rank 0) includes <ostrel/graph_config.h> of the higher area tree"
run_case missing_internal_header src/query/build.cpp '#include "query/nothing.h"' 1 "is not a header of ostrel/src"
run_case comment_mentions_include src/tree/walk.cpp ' * which includes <ostrel/graph_camera_util.h>' 0
run_case file_outside_areas src/loose.cpp '' 1 "outside any area"

if [ "$failures" -gt 0 ]; then
    echo "$failures case(s) failed" >&2
    exit 1
fi
echo "all cases passed"
