#!/usr/bin/env bash
# The converter library's stages may include only the stages before them:
# package → xml → read (doc/ too) → model → arrange → render → write, with
# text/ shared by all and image/ (the metafile players) as input. Lists
# every include that breaks that order and fails when there is one.
#
#   scripts/stage_includes.sh          (from anywhere in the checkout)
set -euo pipefail
cd "$(dirname "$0")/../src/docx"

declare -A allowed=(
    [text]=""
    [xml]=""
    # The package reads its own content types and relationships.
    [package]="text xml"
    [model]=""
    [image]="model text"
    [read]="image model package text xml"
    [doc]="image model package read text xml"
    # Of read/, only what the reader tells the arrangement.
    [arrange]="model read"
    [render]="image model text"
    [write]="model render text"
)

faults=0
for stage in "${!allowed[@]}"; do
    [[ -d $stage ]] || continue
    while IFS= read -r line; do
        file=${line%%:*}
        target=$(sed -E 's/.*#include "([a-z_]+)\/([^"]+)".*/\1 \2/' <<<"$line")
        other=${target% *} header=${target#* }
        [[ $other == "$stage" || $other == docx ]] && continue
        [[ -d $other ]] || continue
        if [[ " ${allowed[$stage]} " != *" $other "* ]] ||
           [[ $stage == arrange && $other == read && $header != page_arrangement.h ]]; then
            echo "$file includes $other/$header: $stage/ may include only: ${allowed[$stage]:-nothing of the others}"
            faults=$((faults + 1))
        fi
    done < <(grep -H '^#include "[a-z_]*/' "$stage"/*.h "$stage"/*.cpp 2>/dev/null || true)
done
for dir in */; do
    dir=${dir%/}
    [[ -v "allowed[$dir]" ]] || { echo "$dir/: a folder with no place among the stages"; faults=$((faults + 1)); }
done
((faults == 0)) && echo "stage includes: every stage includes only those before it"
exit $((faults > 0))
