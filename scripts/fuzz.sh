#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build/fuzz/ and runs each in
# turn for SECONDS (default 60) over the generated seeds, the saved
# regressions and, when ../shared/corpus is there, the real documents
# (fuzz_metafile, fuzz_chart and fuzz_shape: their own seeds and regressions
# only; fuzz_compound and fuzz_doc: the .doc files of its doc/ folder).
# Fails on any crash, leak, timeout, memory blow-up or broken invariant;
# the input that did it is kept in build/fuzz/fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]
#   FUZZ_TARGETS="fuzz_document" scripts/fuzz.sh 600   # one target only
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build/fuzz}"
corpus="${FUZZ_CORPUS_DIR:-$root/../shared/corpus}"
source "$root/scripts/cache.sh"
targets="${FUZZ_TARGETS:-fuzz_package fuzz_document fuzz_parts fuzz_metafile fuzz_chart fuzz_shape fuzz_compound fuzz_doc}"
cxx="${FUZZ_CXX:-$(command -v clang++ || true)}"

if [[ -z "$cxx" ]]; then
    echo "fuzz.sh: clang++ not found (Debian: apt-get install clang libclang-rt-14-dev)" >&2
    exit 1
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# An existing build folder keeps the generator it was made with.
[[ -f "$build/CMakeCache.txt" ]] && generator=()
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWORD2HTML_FUZZ=ON -DWORD2HTML_TESTS=OFF -DWORD2HTML_GUI=OFF -DWORD2HTML_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets fuzz_seeds fuzz_make_seeds

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz/artifacts"
mkdir -p "$artifacts"

# The real documents as extra seeds: whole packages for fuzz_package; for
# the others their main document (and styles, numbering, footnotes joined
# by the separator fuzz_parts splits at), written to a temp folder.
extra_package=() extra_document=() extra_parts=() extra_compound=() extra_doc=()
if [[ -d "$corpus" ]]; then
    extra_package=("$corpus")
    python3 - "$corpus" "$work/corpus-document" "$work/corpus-parts" <<'EOF'
import os, sys, zipfile
src, out_doc, out_parts = sys.argv[1:4]
os.makedirs(out_doc, exist_ok=True)
os.makedirs(out_parts, exist_ok=True)
n = 0
for folder, _, files in os.walk(src):
    for f in sorted(files):
        if not f.lower().endswith((".docx", ".docm", ".dotx", ".dotm")):
            continue
        try:
            with zipfile.ZipFile(os.path.join(folder, f)) as z:
                names = {i.filename.lower(): i.filename for i in z.infolist()}
                def read(name):
                    real = names.get(name)
                    return z.read(real) if real else b""
                doc = read("word/document.xml")
                if not doc:
                    continue
                pieces = [doc] + [read("word/" + p) for p in ("styles.xml", "numbering.xml", "footnotes.xml")]
        except Exception:
            continue  # the broken ones are covered by fuzz_package
        n += 1
        open(os.path.join(out_doc, "%03d.xml" % n), "wb").write(doc)
        open(os.path.join(out_parts, "%03d.txt" % n), "wb").write(b"\x1e".join(pieces))
print("fuzz.sh: %d documents from %s as extra seeds" % (n, src))
EOF
    extra_document=("$work/corpus-document")
    # The real .doc files: whole for fuzz_compound, split into their
    # WordDocument and table streams for fuzz_doc.
    if [[ -d "$corpus/doc" ]]; then
        extra_compound=("$corpus/doc")
        "$build/fuzz/fuzz_make_seeds" --split-doc "$corpus/doc" "$work/corpus-doc"
        extra_doc=("$work/corpus-doc")
    fi
    extra_parts=("$work/corpus-parts")
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
summary=()
for t in $targets; do
    kind="${t#fuzz_}"
    dict="$root/fuzz/ooxml.dict"
    case "$kind" in
        package) max_len=1048576; extra=("${extra_package[@]}") ;;
        document) max_len=131072; extra=("${extra_document[@]}") ;;
        parts) max_len=131072; extra=("${extra_parts[@]}") ;;
        metafile) max_len=65536; extra=(); dict="$root/fuzz/metafile.dict" ;;
        chart) max_len=131072; extra=() ;;
        shape) max_len=131072; extra=() ;;
        compound) max_len=1048576; extra=("${extra_compound[@]}") ;;
        doc) max_len=1048576; extra=("${extra_doc[@]}") ;;
        *) echo "fuzz.sh: unknown target $t" >&2; exit 2 ;;
    esac
    # libFuzzer writes new inputs into the first folder only: a temp one,
    # so the seeds, the regressions and the corpus stay untouched.
    dirs=("$work/new-$kind" "$build/fuzz/seeds/$kind")
    mkdir -p "$work/new-$kind"
    [[ -d "$root/fuzz/regressions/$kind" ]] && dirs+=("$root/fuzz/regressions/$kind")
    dirs+=("${extra[@]}")
    log="$build/fuzz/$t.log"
    echo "fuzz.sh: $t for ${seconds}s (log: $log)"
    set +e
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -dict="$dict" -print_final_stats=1 -artifact_prefix="$artifacts/$t-" \
        "${dirs[@]}" >"$log" 2>&1
    rc=$?
    set -e
    done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)"
    [[ -z "$done_line" ]] && done_line="$(grep -E '^#[0-9]+[[:space:]]' "$log" | tail -1 || true)"
    execs="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)"
    summary+=("$t: rc=$rc execs=${execs:-?} ${done_line}")
    if [[ $rc -ne 0 ]]; then
        failed+=("$t")
        echo "fuzz.sh: $t FAILED; the report:" >&2
        grep -E -A40 '^==[0-9]+==ERROR|^SUMMARY|runtime error|breaks an invariant|ALARM|out-of-memory|deadly signal' "$log" \
            | head -80 >&2 || tail -40 "$log" >&2
        ls -1 "$artifacts"/"$t"-* 2>/dev/null | sed 's/^/fuzz.sh: input kept: /' >&2 || true
    fi
done

printf '%s\n' "${summary[@]}"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz.sh: findings in: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz.sh: no findings"
