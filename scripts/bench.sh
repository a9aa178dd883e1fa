#!/usr/bin/env bash
# Speed and memory of the converter against the floor; the usage text says how.
set -euo pipefail

usage="usage: scripts/bench.sh [--build-dir DIR] [--repetitions N] [--filter REGEX]
                        [--no-speed] [--no-memory] [--callgrind] [--no-save]
                        [--default-malloc]

Speed and memory of the converter against the floor (zip + inflate + XML
parse + base64 with the same libraries), on the generated documents and
the largest documents of ../shared/corpus.

Speed: bench_convert (Google Benchmark), medians of N repetitions of CPU
       time, the ratio convert/floor, and the time ratio per doubling of
       the generated book (1x, 2x, 4x, 8x). Repetitions are interleaved at
       random, so a slow spell of the shared machine hits floor and
       converter alike instead of one document's whole series. Freed
       memory stays in the heap during these runs (steady state, no page
       faults); --default-malloc leaves glibc's adaptive mmap threshold on.
Memory: peak RSS of \`docx2html FILE > out.html\` (/usr/bin/time -v) against
       3 x (uncompressed size of all parts + HTML size).
--callgrind: instruction counts of one pass of the floor and of
       docx::convert on every document of the memory run (the book at
       1x..8x gives the scaling), and the converter's top functions by
       inclusive Ir on book-1x and poi/bug65649.docx.
The tables go to standard output and, unless --no-save, to
docs/bench/bench.md (speed, memory) and docs/bench/callgrind.md.
Everything is built with -DWORD2HTML_STATIC=ON by scripts/bench-build.sh
(static libzip from scripts/static-deps.sh, which runs first)."

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/bench"
reps=5
filter=.
speed=1
memory=1
callgrind=0
save=1
malloc_flag=
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build=$2; shift 2 ;;
    --repetitions) reps=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --no-speed) speed=0; shift ;;
    --no-memory) memory=0; shift ;;
    --callgrind) callgrind=1; shift ;;
    --no-save) save=0; shift ;;
    --default-malloc) malloc_flag=--default-malloc; shift ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "bench.sh: unknown option $1" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

corpus="$root/../shared/corpus"
[ -f "$corpus/MANIFEST.tsv" ] || { echo "bench.sh: no corpus at $corpus, generated documents only" >&2; corpus=; }

"$root/scripts/bench-build.sh" "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
header() {
  echo "# $1"
  echo
  echo "$(date -u +%Y-%m-%d), commit $(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)," \
       "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load average at start" \
       "$(cut -d' ' -f1-3 /proc/loadavg). Produced by scripts/bench.sh."
}
report="$work/bench.md"       # speed and memory
cgreport="$work/callgrind.md"  # instruction counts
header "Converter benchmarks" >"$report"
header "Converter instruction counts (callgrind)" >"$cgreport"

# The generated documents as files, for docx2html and callgrind.
"$build/bench/make_docs" "$work" >/dev/null

# Documents for the memory run: generated ones, then the corpus selection of
# bench/documents.cpp (five largest .docx outside bad/, plus bug65649).
docs_list="$work/docs.tsv"
for f in "$work"/*.docx; do printf '%s\t%s\n' "$(basename "$f" .docx)" "$f"; done >"$docs_list"
if [ -n "$corpus" ]; then
  python3 - "$corpus" >>"$docs_list" <<'PY'
import csv, os, sys
corpus = sys.argv[1]
with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as f:
    rows = [r for r in csv.DictReader(f, delimiter="\t")
            if not r["file"].startswith("bad/") and r["file"].endswith(".docx")]
rows.sort(key=lambda r: -int(r["size_bytes"]))
picked = [r["file"] for r in rows[:5]]
if "poi/bug65649.docx" not in picked and os.path.exists(os.path.join(corpus, "poi/bug65649.docx")):
    picked.append("poi/bug65649.docx")
for p in picked:
    print(f"corpus/{p}\t{os.path.join(corpus, p)}")
PY
fi

if [ "$speed" = 1 ]; then
  echo "bench.sh: running bench_convert, $reps repetitions (this takes a few minutes)" >&2
  "$build/bench/bench_convert" --benchmark_filter="$filter" --benchmark_repetitions="$reps" \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_out="$work/bench.json" --benchmark_out_format=json \
    ${corpus:+--corpus="$corpus"} $malloc_flag >&2
  python3 - "$work/bench.json" >>"$report" <<'PY'
import json, sys
data = json.load(open(sys.argv[1], encoding="utf-8"))
med = {}
for b in data["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    kind, doc = b["run_name"].split("/", 1)
    med.setdefault(doc, {})[kind] = b
# Interleaved runs come out shuffled: back to the order of registration.
med = dict(sorted(med.items(), key=lambda kv: min(b.get("family_index", 0) for b in kv[1].values())))
print("\n## Speed: converter against the floor\n")
print(f"Median CPU time of {data['benchmarks'][0].get('repetitions', '?')} repetitions, interleaved at random. The floor opens the zip,"
      " inflates every part, parses every XML part with pugixml and base64-encodes every image."
      f" malloc: {data['context'].get('malloc', '?')}.\n")
print("| document | .docx | floor ms | convert ms | convert/floor | convert MB/s |")
print("|---|---:|---:|---:|---:|---:|")
for doc, k in med.items():
    f, c = k.get("BM_floor"), k.get("BM_convert")
    if not f or not c:
        continue
    note = "" if c.get("ok", 1) else " (refused)"
    size = f.get("docx_bytes", 0) / 1e6
    print(f"| {doc}{note} | {size:.2f} MB | {f['cpu_time']:.2f} | {c['cpu_time']:.2f} |"
          f" {c['cpu_time'] / f['cpu_time']:.2f} | {c['bytes_per_second'] / 1e6:.1f} |")
books = [d for d in ("book-1x", "book-2x", "book-4x", "book-8x") if d in med and "BM_convert" in med[d]]
if len(books) > 1:
    print("\n## Scaling: time ratio per doubling of the generated book\n")
    print("| step | floor | convert |")
    print("|---|---:|---:|")
    for a, b in zip(books, books[1:]):
        fa, fb = med[a]["BM_floor"]["cpu_time"], med[b]["BM_floor"]["cpu_time"]
        ca, cb = med[a]["BM_convert"]["cpu_time"], med[b]["BM_convert"]["cpu_time"]
        print(f"| {a} → {b} | {fb / fa:.2f} | {cb / ca:.2f} |")
    print("\n2.00 is linear.")
PY
fi

if [ "$memory" = 1 ]; then
  echo "bench.sh: peak memory of docx2html" >&2
  mem="$work/mem.tsv"
  # The process alone (an empty file is refused at once): libraries, stack, heap arenas.
  : >"$work/empty.docx"
  /usr/bin/time -v -o "$work/time.txt" "$build/cli/docx2html" "$work/empty.docx" >/dev/null 2>&1 || true
  printf '%s\n' "$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")" >"$mem"
  while IFS=$'\t' read -r name path; do
    echo "$name" | grep -Eq -- "$filter" || continue
    set +e
    /usr/bin/time -v -o "$work/time.txt" "$build/cli/docx2html" "$path" >"$work/out.html" 2>"$work/err.txt"
    rc=$?
    set -e
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
    sys=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")
    # The floor's peak for comparison: one part's DOM at a time.
    /usr/bin/time -v -o "$work/time.txt" "$build/bench/run_once" floor "$path" >/dev/null 2>&1 || true
    floor_rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$path" "$rc" "$rss" "$(stat -c %s "$work/out.html")" \
      "$floor_rss" "$user" "$sys" >>"$mem"
  done <"$docs_list"
  python3 - "$mem" >>"$report" <<'PY'
import sys, zipfile
print("\n## Memory: peak RSS of `docx2html FILE > out.html`\n")
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
base = int(lines[0]) * 1024
print(f"Budget = 3 × (uncompressed size of all parts + HTML size). The process alone (docx2html on an empty"
      f" file) peaks at {base / 1e6:.1f} MB; the column (RSS−process) leaves that out. Floor RSS: run_once floor, which holds one part's DOM at a time. User and sys: the same single docx2html run; sys is mostly first-touch page faults.\n")
print("| document | parts MB | HTML MB | peak RSS MB | budget MB | RSS/budget | (RSS−process)/budget | floor RSS MB"
      " | CLI user s | CLI sys s |")
print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
for line in lines[1:]:
    name, path, rc, rss, html, floor_rss, user, sys_s = line.split("\t")
    with zipfile.ZipFile(path) as z:
        parts = sum(i.file_size for i in z.infolist())
    budget = 3 * (parts + int(html))
    rss_b = int(rss) * 1024
    note = "" if rc == "0" else f" (exit {rc})"
    print(f"| {name}{note} | {parts / 1e6:.2f} | {int(html) / 1e6:.2f} | {rss_b / 1e6:.1f} | {budget / 1e6:.1f} |"
          f" {rss_b / budget:.2f} | {(rss_b - base) / budget:.2f} | {int(floor_rss) * 1024 / 1e6:.1f} |"
          f" {user} | {sys_s} |")
PY
fi

if [ "$callgrind" = 1 ]; then
  command -v valgrind >/dev/null || { echo "bench.sh: valgrind not installed" >&2; exit 1; }
  targets=("book-1x	$work/book-1x.docx")
  [ -n "$corpus" ] && [ -f "$corpus/poi/bug65649.docx" ] && targets+=("corpus/poi/bug65649.docx	$corpus/poi/bug65649.docx")
  {
    echo
    echo "Instructions (Ir) of one pass, counted only inside bench::floor_work and docx::convert"
    echo "(valgrind --tool=callgrind --toggle-collect). Steady from run to run, unlike times on a shared machine."
  } >>"$cgreport"
  # One pass of floor and converter on every document of the memory run;
  # the book at 1x..8x gives the scaling in instructions.
  counts="$work/counts.tsv"
  : >"$counts"
  while IFS=$'\t' read -r name path; do
    echo "bench.sh: callgrind on $name" >&2
    for kind in floor convert; do
      pattern='bench::floor_work*'
      [ "$kind" = convert ] && pattern='docx::convert(*'
      valgrind --tool=callgrind --callgrind-out-file="$work/$kind.cg" --toggle-collect="$pattern" \
        "$build/bench/run_once" "$kind" "$path" >/dev/null 2>&1 || true
      printf '%s\t%s\t%s\n' "$name" "$kind" \
        "$(callgrind_annotate "$work/$kind.cg" 2>/dev/null | sed -n 's/^ *\([0-9,]*\) .*PROGRAM TOTALS.*/\1/p' | tr -d ,)" \
        >>"$counts"
    done
  done <"$docs_list"
  python3 - "$counts" >>"$cgreport" <<'PY'
import sys
ir = {}
for line in open(sys.argv[1], encoding="utf-8"):
    name, kind, n = line.rstrip("\n").split("\t")
    ir.setdefault(name, {})[kind] = int(n or 0)
print("\n## Scaling of the generated book\n")
print("| document | floor Ir | convert Ir | convert/floor | convert ratio to the half-size book |")
print("|---|---:|---:|---:|---:|")
prev = None
for book in ("book-1x", "book-2x", "book-4x", "book-8x"):
    k = ir.get(book)
    if not k:
        continue
    step = f"{k['convert'] / prev:.2f}" if prev else "—"
    print(f"| {book} | {k['floor']:,} | {k['convert']:,} | {k['convert'] / k['floor']:.2f} | {step} |")
    prev = k["convert"]
print("\n2.00 per doubling is linear.")
print("\n## Every document\n")
print("| document | floor Ir | convert Ir | convert/floor |")
print("|---|---:|---:|---:|")
for name, k in ir.items():
    f, c = k.get("floor", 0), k.get("convert", 0)
    print(f"| {name} | {f:,} | {c:,} | {c / f:.2f} |" if f else f"| {name} | — | {c:,} | — |")
PY
  echo -e "\n## Top functions of the converter by inclusive Ir" >>"$cgreport"
  for t in "${targets[@]}"; do
    name=${t%%$'\t'*}
    path=${t#*$'\t'}
    echo "bench.sh: callgrind on $name" >&2
    valgrind --tool=callgrind --callgrind-out-file="$work/floor.cg" --toggle-collect='bench::floor_work*' \
      "$build/bench/run_once" floor "$path" >/dev/null 2>&1
    valgrind --tool=callgrind --callgrind-out-file="$work/convert.cg" --toggle-collect='docx::convert(*' \
      "$build/bench/run_once" convert "$path" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes --threshold=100 "$work/convert.cg" >"$work/convert.txt" 2>/dev/null
    callgrind_annotate "$work/floor.cg" >"$work/floor.txt" 2>/dev/null
    python3 - "$name" "$work/floor.txt" "$work/convert.txt" >>"$cgreport" <<'PY'
import re, sys
name, floor_txt, convert_txt = sys.argv[1:4]
def total(path):
    for line in open(path, encoding="utf-8", errors="replace"):
        if "PROGRAM TOTALS" in line:
            return int(line.split()[0].replace(",", ""))
    return 0
fi, ci = total(floor_txt), total(convert_txt)
print(f"\n### {name}\n")
print(f"floor {fi:,} Ir, convert {ci:,} Ir, convert/floor {ci / fi:.2f}\n")
print("| inclusive Ir | share | function |")
print("|---:|---:|---|")
rows = []
for line in open(convert_txt, encoding="utf-8", errors="replace"):
    m = re.match(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*)$", line)
    if not m or "PROGRAM TOTALS" in line:
        continue
    fn = re.sub(r" \[[^\]]*\]$", "", m.group(2))      # the object file
    fn = re.sub(r"^(\?\?\?|[^ :]*/[^ :]*):", "", fn)   # the source file
    # The start-up chain and the entry point itself hold 100%; leave them out.
    if re.match(r"^(main$|\(below main\)|__libc_start|_start|0x[0-9a-f]+$|docx::convert\()", fn):
        continue
    rows.append((int(m.group(1).replace(",", "")), fn))
rows = rows[:10]
for ir, fn in rows:
    fn = re.sub(r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >", "std::string", fn)
    fn = re.sub(r"std::basic_string_view<char, std::char_traits<char> >", "std::string_view", fn)
    fn = fn if len(fn) < 140 else fn[:137] + "..."
    print(f"| {ir:,} | {100 * ir / ci:.1f}% | `{fn}` |")
PY
  done
fi

# Each file only when its sections ran, so a partial run keeps the others.
out=()
{ [ "$speed" = 1 ] || [ "$memory" = 1 ]; } && out+=("$report")
[ "$callgrind" = 1 ] && out+=("$cgreport")
for f in ${out[@]+"${out[@]}"}; do
  cat "$f"
  if [ "$save" = 1 ]; then
    mkdir -p "$root/docs/bench"
    cp "$f" "$root/docs/bench/$(basename "$f")"
    echo "bench.sh: saved docs/bench/$(basename "$f")" >&2
  fi
done
