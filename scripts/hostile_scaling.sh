#!/usr/bin/env bash
# Instructions (callgrind) docx2html spends on each hostile shape at two
# sizes, the second twice the first: a ratio near 2 is linear work. Counts
# are steady where times on a shared machine are not; Google Benchmark's
# O(N) fit over the same shapes is bench/bench_hostile.
#
#   scripts/hostile_scaling.sh [SCALE]   (default 0.125: an eighth of each
#                                          shape's count, then a quarter)
#   SHAPES=REGEX scripts/hostile_scaling.sh   only the shapes whose name matches
set -euo pipefail
scale="${1:-0.125}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
command -v valgrind >/dev/null || { echo "hostile_scaling.sh: needs valgrind" >&2; exit 1; }
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWORD2HTML_GUI=OFF -DWORD2HTML_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target docx2html fuzz_make_hostile >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
double=$(python3 -c "print($scale * 2)")
"$build/fuzz/fuzz_make_hostile" "$work/a" "$scale" >/dev/null
"$build/fuzz/fuzz_make_hostile" "$work/b" "$double" >/dev/null
count() {  # a refused document (exit 1) counts as well
    { valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/cli/docx2html" -q "$1" -o "$work/out.html" 2>&1 || true; } |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}
printf '%-24s %10s %14s %10s %14s %6s\n' shape repeats instructions repeats instructions ratio
for a in "$work"/a/*.docx; do
    name="$(basename "$a" .docx)"
    shape="${name%-*}"
    [[ $shape =~ ${SHAPES:-.} ]] || continue
    b="$(ls "$work"/b/"$shape"-*.docx)"
    ia="$(count "$a")" ib="$(count "$b")"
    printf '%-24s %10s %14s %10s %14s %6.2f\n' "$shape" "${name##*-}" "$ia" "$(basename "$b" .docx | sed 's/.*-//')" "$ib" \
        "$(python3 -c "print($ib / $ia)")"
done
