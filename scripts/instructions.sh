#!/usr/bin/env bash
# Whole-process instruction counts (callgrind) of docx2html against the
# floor program (inflate every part, parse every XML part into a DOM, base64
# every picture: bench/floor.h) on the same files, and their ratio. Counts,
# not seconds: the same on a loaded machine. Prints; checks nothing.
set -euo pipefail

usage="usage: scripts/instructions.sh [--build-dir DIR] [--title TEXT] [DOC...]

DOC is a .docx path or a generated document's name (bench/generate.h:
book-1x, list-100000, ...); default: book-1x and, when ../shared/corpus is
there, pandoc/notes.docx and poi/bug65649.docx. DIR must hold
cli/docx2html and the benchmark tools (-DWORD2HTML_BENCH=ON); default
build/bench (scripts/bench-build.sh: static, as released). --title puts
a heading, the date and the build's commit over the table (the form of
docs/bench/instructions.md)."

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
docs=()
title=
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --title) title=$2; shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) docs+=("$1"); shift ;;
  esac
done
corpus="$root/../shared/corpus"
if [ ${#docs[@]} -eq 0 ]; then
  docs=(book-1x)
  if [ -d "$corpus" ]; then
    docs+=("$corpus/pandoc/notes.docx" "$corpus/poi/bug65649.docx")
  else
    echo "instructions.sh: $corpus is missing: the generated book only" >&2
  fi
fi
for tool in cli/docx2html bench/run_once bench/make_docs; do
  [ -x "$build/$tool" ] || { echo "instructions.sh: no $build/$tool (build with -DWORD2HTML_BENCH=ON)" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$root/scripts/callgrind_count.sh"

if [ -n "$title" ]; then
  commit=$(git -C "$(cd "$build" && pwd)" rev-parse --short HEAD 2>/dev/null || echo unknown)
  printf '## %s\n\n%s, commit %s, %s, load average %s.\n\n' "$title" "$(date -u +%F)" "$commit" \
    "$(basename "$build")" "$(cut -d' ' -f1-3 /proc/loadavg)"
fi
printf '| document | floor Ir | docx2html Ir | docx2html/floor |\n|---|---:|---:|---:|\n'
for doc in "${docs[@]}"; do
  file=$doc
  if [ ! -f "$file" ]; then
    "$build/bench/make_docs" "$work" "$doc" >/dev/null
    file="$work/$doc.docx"
    [ -f "$file" ] || { echo "instructions.sh: $doc is neither a file nor a generated document" >&2; exit 1; }
  fi
  floor=$(callgrind_count "$build/bench/run_once" floor "$file")
  conv=$(callgrind_count "$build/cli/docx2html" "$file")
  name=${doc#"$corpus"/}
  printf '| %s | %s | %s | %s |\n' "$name" "$floor" "$conv" "$(awk -v a="$conv" -v b="$floor" 'BEGIN { printf "%.2f", a / b }')"
done
