#!/usr/bin/env bash
# Whole-process instruction counts (callgrind) of docx2html on Word 97-2003
# .doc files against the same documents as .docx (LibreOffice's conversion,
# cached as scripts/doc_scores.py caches it), and their ratio: what reading
# the binary format costs beside the zip and XML one. Prints; checks nothing.
set -euo pipefail

usage="usage: scripts/doc_instructions.sh [--build-dir DIR] [--cache DIR] [DOC.doc...]

DOC defaults to the four largest files of ../shared/corpus/doc. DIR must
hold cli/docx2html (default build/test). DIR of --cache holds LibreOffice's
.docx of each file (default ../tmp/cache/doc-libreoffice beside the clone;
made with soffice when missing)."

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/test"
cache="$(dirname "$root")/tmp/cache/doc-libreoffice"
docs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --cache) cache=$2; shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) docs+=("$1"); shift ;;
  esac
done
corpus="$root/../shared/corpus/doc"
if [ ${#docs[@]} -eq 0 ]; then
  [ -f "$corpus/MANIFEST.tsv" ] || { echo "doc_instructions.sh: *** NO CORPUS at $corpus: name the .doc files ***" >&2; exit 1; }
  mapfile -t docs < <(tail -n +2 "$corpus/MANIFEST.tsv" | sort -t$'\t' -k4,4nr | head -4 | cut -f1 | sed "s|^|$corpus/|")
fi
cli="$build/cli/docx2html"
[ -x "$cli" ] || { echo "doc_instructions.sh: no $cli" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "doc_instructions.sh: valgrind is not installed" >&2; exit 1; }

source "$root/scripts/callgrind_count.sh"

printf '| document | .doc size | .doc Ir | .docx size | .docx Ir | .doc/.docx |\n|---|---:|---:|---:|---:|---:|\n'
for doc in "${docs[@]}"; do
  docx="$cache/$(basename "${doc%.*}").docx"
  if [ ! -f "$docx" ]; then
    mkdir -p "$cache"
    soffice "-env:UserInstallation=file://$cache/.profile" --headless --convert-to docx --outdir "$cache" "$doc" >/dev/null 2>&1 || true
    [ -f "$docx" ] || { echo "doc_instructions.sh: LibreOffice made no .docx of $doc" >&2; exit 1; }
  fi
  a=$(callgrind_count "$cli" -q -o /dev/null "$doc")
  b=$(callgrind_count "$cli" -q -o /dev/null "$docx")
  printf '| %s | %s KB | %s | %s KB | %s | %s |\n' "$(basename "$doc")" "$(($(stat -c %s "$doc") / 1024))" "$a" \
    "$(($(stat -c %s "$docx") / 1024))" "$b" "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')"
done
