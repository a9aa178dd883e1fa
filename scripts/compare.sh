#!/usr/bin/env bash
# Times docx2html against pandoc and LibreOffice; the usage text says how.
set -euo pipefail

usage="usage: scripts/compare.sh [--runs N] [--timeout SECONDS] [--build-dir DIR] [--no-save] [--install]

Times docx2html against the reference converters pandoc and LibreOffice
(headless) on the generated book (1x) and on the median-size and the
largest documents of ../shared/corpus.

--install  apt-get installs pandoc and libreoffice-writer-nogui when they
           are missing (never in CI). Without it a missing converter is
           skipped with a note.
Writes docs/bench/compare.md (Markdown table of medians and ratios),
compare.dat (median wall seconds) and compare.png (gnuplot, log time
axis) unless --no-save.
docx2html is built with -DWORD2HTML_STATIC=ON by scripts/bench-build.sh
(static libzip from scripts/static-deps.sh, which runs first)"

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
runs=5
timeout=600
save=1
install=0
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --timeout) timeout=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-save) save=0; shift ;;
    --install) install=1; shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "compare.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

if [ "$install" = 1 ]; then
  if [ -n "${CI:-}" ]; then
    echo "compare.sh: --install is not for CI" >&2
    exit 2
  fi
  missing=()
  command -v pandoc >/dev/null || missing+=(pandoc)
  command -v soffice >/dev/null || missing+=(libreoffice-writer-nogui)
  if [ ${#missing[@]} -gt 0 ]; then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

"$root/scripts/bench-build.sh" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/make_docs" "$work" book-1x >/dev/null
docs=("book-1x=$work/book-1x.docx")

corpus="$root/../shared/corpus"
notes=()
if [ -f "$corpus/MANIFEST.tsv" ]; then
  # Median-size and largest .docx outside bad/, by MANIFEST size_bytes.
  while IFS= read -r d; do docs+=("$d"); done < <(python3 - "$corpus" <<'PY'
import csv, os, sys
corpus = sys.argv[1]
with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as f:
    rows = [r for r in csv.DictReader(f, delimiter="\t")
            if not r["file"].startswith("bad/") and r["file"].endswith(".docx")]
rows.sort(key=lambda r: int(r["size_bytes"]))
for r in (rows[(len(rows) - 1) // 2], rows[-1]):
    print(f"{r['file']}={os.path.join(corpus, r['file'])}")
PY
)
else
  notes+=("No corpus at ../shared/corpus: only the generated book was timed.")
fi

tools=("--tool" "docx2html=$build/cli/docx2html {in} > {out}/out.html")
versions="docx2html $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
if command -v pandoc >/dev/null; then
  # A fragment like ours; images are referenced, not embedded (ours embeds them as data: URIs).
  tools+=("--tool" "pandoc=pandoc -f docx -t html {in} -o {out}/out.html")
  versions+=", $(pandoc --version | head -1)"
else
  notes+=("pandoc is not installed: skipped (scripts/compare.sh --install installs it).")
fi
if command -v soffice >/dev/null; then
  # A private profile, so a running LibreOffice or a user's settings never interfere.
  tools+=("--tool" "LibreOffice=soffice --headless --norestore -env:UserInstallation=file://$work/lo-profile --convert-to html --outdir {out} {in}")
  versions+=", $(soffice --version 2>/dev/null | head -1 | cut -d' ' -f1-2)"
else
  notes+=("LibreOffice (soffice) is not installed: skipped (scripts/compare.sh --install installs it).")
fi

note_args=()
for n in ${notes[@]+"${notes[@]}"}; do note_args+=("--note" "$n"); done
load=$(cut -d' ' -f1-3 /proc/loadavg)
python3 "$root/scripts/compare_run.py" --runs "$runs" --timeout "$timeout" --md "$work/table.md" \
  --dat "$work/compare.dat" ${note_args[@]+"${note_args[@]}"} "${tools[@]}" "${docs[@]}"

{
  echo "# docx → HTML: docx2html against pandoc and LibreOffice"
  echo
  echo "$(date -u +%Y-%m-%d), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'))," \
       "load average at start $load. $versions. Produced by scripts/compare.sh."
  echo
  cat "$work/table.md"
} >"$work/compare.md"
cat "$work/compare.md"

if command -v gnuplot >/dev/null; then
  gnuplot -e "dat='$work/compare.dat'; out='$work/compare.png'" "$root/scripts/compare_plot.gp"
else
  echo "compare.sh: gnuplot not installed (apt-get install gnuplot-nox): no chart" >&2
fi

if [ "$save" = 1 ]; then
  mkdir -p "$root/docs/bench"
  cp "$work/compare.md" "$root/docs/bench/compare.md"
  cp "$work/compare.dat" "$root/docs/bench/compare.dat"  # the chart's data, to redraw it
  [ -f "$work/compare.png" ] && cp "$work/compare.png" "$root/docs/bench/compare.png"
  echo "compare.sh: saved docs/bench/compare.md, compare.dat and compare.png" >&2
fi
