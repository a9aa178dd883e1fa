#!/usr/bin/env bash
# Runs the Windows build (from cross-build.sh) under Wine:
#  1. docx_tests.exe, every test, with the Western (1252) and the Chinese
#     (936) ANSI code page;
#  2. the fuzz replay programs over their seeds and saved regressions;
#  3. docx2html.exe on documents under a folder whose name has Chinese
#     characters and spaces: output bytes (no BOM, LF line ends), exit codes
#     (0 converted, 1 bad document, 2 usage error), standard input and
#     output, the images folder, case-insensitive input protection, and
#     wildcards typed in cmd (*.docx, 报告*.docx) giving what the files
#     listed give; with both code pages (docx2html_unit_tests.exe too);
#  4. when the corpus (../shared/corpus) and the Linux build of docx2html
#     are there, every corpus document converted by both (Windows side with
#     code page 936, as on a Chinese Windows), output and messages compared.
# Ends with "wine: N passed, N failed" and exits 1 if anything failed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

cli_exe="$w2h_build/cli/docx2html.exe"
tests_exe="$w2h_build/tests/docx_tests.exe"
native="${W2H_NATIVE_CLI:-$w2h_build/native/cli/docx2html}"
corpus="${W2H_CORPUS:-$w2h_root/../shared/corpus}"
wine_run="$w2h_root/scripts/windows/wine.sh"
[[ -f "$cli_exe" && -f "$tests_exe" && -f "$w2h_build/tests/cli/docx2html_unit_tests.exe" ]] || w2h_die "no Windows build in $w2h_build: run scripts/windows/cross-build.sh"

work="$(mktemp -d /tmp/w2h-wine-tests.XXXXXX)"
cleanup() {
  w2h_wine_down
  rm -rf "$work"
}
trap cleanup EXIT
w2h_wine_up
w2h_zh_locale

# Code pages: Wine takes the ANSI code page from the locale; zh_CN gives 936
# as on a Chinese Windows, the default here gives 1252.
code_pages=("1252|" "936|zh_CN.UTF-8")

# ------------------------------------------------------------ docx_tests.exe
docx_tests() {  # LABEL
  local label=$1 log="$work/docx_tests-$1.log" t0=$SECONDS rc names
  w2h_log "docx_tests.exe under Wine, code page $label"
  set +e
  (cd "$w2h_build/tests" && "$wine_run" ./docx_tests.exe) >"$log" 2>&1 </dev/null
  rc=$?
  set -e
  grep -E '^\[(==========|  PASSED  |  SKIPPED |  FAILED  )\]' "$log" || true
  if [[ $rc == 0 ]] && grep -q '^\[  PASSED  \]' "$log"; then
    pass "docx_tests.exe, code page $label: $(grep -m1 '^\[  PASSED  \]' "$log" | tr -d '\r' | sed 's/.*\] //') ($((SECONDS - t0)) s)"
  else
    # Each failing test with the lines it printed.
    tr -d '\r' <"$log" |
      awk '/^\[ RUN      \]/ {buf = ""} {buf = buf $0 "\n"} /^\[  FAILED  \] .*\(/ {printf "%s", buf}' |
      grep -v '^\[ RUN' | head -60
    names=$(tr -d '\r' <"$log" | sed -n 's/^\[  FAILED  \] \([^ ]*\) (.*/\1/p' | sort -u | tr '\n' ' ')
    fail "docx_tests.exe, code page $label" "exit $rc; failed: ${names:-(crashed; see above)}"
    tail -5 "$log"
  fi
}
# Wine's own cmd answers in Chinese (GBK bytes) once the locale works.
name="Chinese locale in effect under Wine"
if W2H_WINE_LOCALE=zh_CN.UTF-8 "$wine_run" cmd /c chcp </dev/null 2>&1 | LC_ALL=C grep -q $'[\x80-\xff]'; then
  pass "$name"
else
  fail "$name" "cmd /c chcp did not answer in Chinese: the 936 runs below would use another code page"
fi
for cp in "${code_pages[@]}"; do
  W2H_WINE_LOCALE=${cp#*|} docx_tests "${cp%%|*}"
done

# docx2html's own unit tests: the wildcard search on real folders.
for cp in "${code_pages[@]}"; do
  label=${cp%%|*}
  name="docx2html_unit_tests.exe, code page $label"
  set +e
  (cd "$w2h_build/tests/cli" && W2H_WINE_LOCALE=${cp#*|} "$wine_run" ./docx2html_unit_tests.exe) \
    >"$work/unit-$label.log" 2>&1 </dev/null
  rc=$?
  set -e
  if [[ $rc == 0 ]] && grep -q '^\[  PASSED  \]' "$work/unit-$label.log"; then
    pass "$name: $(grep -m1 '^\[  PASSED  \]' "$work/unit-$label.log" | tr -d '\r' | sed 's/.*\] //')"
  else
    fail "$name" "exit $rc: $(tr -d '\r' <"$work/unit-$label.log" | grep -E -A4 'Failure|FAILED' | head -20 | tr '\n' ' ')"
  fi
done

# ------------------------------------------------------------ fuzz replays
for t in package document parts metafile; do
  exe="$w2h_build/fuzz/fuzz_${t}_replay.exe"
  [[ -f "$exe" ]] || continue
  inputs=("$w2h_build/fuzz/seeds/$t")
  [[ -d "$w2h_root/fuzz/regressions/$t" ]] && inputs+=("$w2h_root/fuzz/regressions/$t")
  # Relative paths: the program takes its arguments in the ANSI code page.
  rel=()
  for i in "${inputs[@]}"; do rel+=("$(realpath --relative-to="$w2h_build/fuzz" "$i")"); done
  if (cd "$w2h_build/fuzz" && "$wine_run" "./fuzz_${t}_replay.exe" "${rel[@]}") >"$work/replay-$t.log" 2>&1 </dev/null; then
    pass "fuzz_${t}_replay.exe: $(tail -1 "$work/replay-$t.log" | tr -d '\r')"
  else
    fail "fuzz_${t}_replay.exe" "$(tail -3 "$work/replay-$t.log" | tr -d '\r' | tr '\n' ' ')"
  fi
done

# ------------------------------------------------------------ docx2html.exe
chinese="你好，世界：报告一"
escaped="a &lt; b &amp; c"
dir="测试 文件"

# cli ARGS...: runs docx2html.exe in the current folder; stdout in out,
# stderr in err, exit status in $rc.
cli() {
  set +e
  "$wine_run" ./docx2html.exe "$@" >out 2>err </dev/null
  rc=$?
  set -e
}
cli_stdin() {  # FILE ARGS...: the same, FILE on standard input
  local in=$1
  shift
  set +e
  "$wine_run" ./docx2html.exe "$@" >out 2>err <"$in"
  rc=$?
  set -e
}
has_bom() { [[ "$(head -c3 "$1" | od -An -tx1 | tr -d ' ')" == efbbbf ]]; }
has_cr() { grep -q $'\r' "$1"; }
expect_rc() {  # NAME WANT
  if [[ $rc == "$2" ]]; then return 0; fi
  fail "$1" "exit $rc, expected $2; stderr: $(head -c 300 err | tr '\n' ' ')"
  return 1
}

cli_checks() {  # LABEL: in $work/LABEL
  w2h_log "docx2html.exe under Wine, code page $1"
  mkdir -p "$work/$1"
  cd "$work/$1"
  cp "$cli_exe" docx2html.exe
  check_prefix="code page $1: "
  mkdir -p "$dir"
  python3 "$w2h_root/scripts/windows/make_docx.py" good "$dir/报告 一.docx"
  python3 "$w2h_root/scripts/windows/make_docx.py" broken "$dir/坏 文件.docx"
  printf 'just some text, not a zip\n' >"$dir/文本.docx"

  name="stdout: Chinese path with spaces"
  cli "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    if ! grep -qF "$chinese" out; then fail "$name" "the Chinese text is not in the output as UTF-8"
    elif ! grep -qF "$escaped" out; then fail "$name" "'a < b & c' not escaped as expected"
    elif ! grep -qF '<img src="data:image/png;base64,' out; then fail "$name" "no embedded picture"
    elif has_bom out; then fail "$name" "output starts with a BOM"
    elif has_cr out; then fail "$name" "output has CR bytes: standard output is in text mode"
    else pass "$name"; fi
  fi
  cp out stdout.html

  name="-o: file output, no BOM, LF line ends"
  cli -o "$dir/输出 一.html" "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    f="$dir/输出 一.html"
    if [[ ! -f "$f" ]]; then fail "$name" "no file written"
    elif has_bom "$f"; then fail "$name" "file starts with a BOM"
    elif has_cr "$f"; then fail "$name" "file has CR bytes"
    elif ! cmp -s "$f" stdout.html; then fail "$name" "file differs from the standard output bytes"
    elif [[ -s out ]]; then fail "$name" "also wrote to standard output"
    else pass "$name"; fi
  fi

  name="-o over an existing output replaces it"
  printf 'old\n' >"$dir/输出 一.html"
  cli -o "$dir/输出 一.html" "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    leftovers=$(find "$dir" -name '.docx2html-*' | wc -l)
    if ! cmp -s "$dir/输出 一.html" stdout.html; then fail "$name" "old content still there"
    elif [[ $leftovers != 0 ]]; then fail "$name" "$leftovers temporary files left behind"
    else pass "$name"; fi
  fi

  name="-d: folder with Chinese name, generated file name"
  cli -d "$dir/输出 目录" "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    if cmp -s "$dir/输出 目录/报告 一_docx.html" stdout.html; then pass "$name"
    else fail "$name" "expected '$dir/输出 目录/报告 一_docx.html' with the same bytes; found: $(ls "$dir/输出 目录" 2>&1 | tr '\n' ' ')"; fi
  fi

  name="--images=files: picture beside the page, percent-encoded link"
  cli --images=files -o "$dir/页 一.html" "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    link="$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "页 一_files")/image1.png"
    if [[ ! -f "$dir/页 一_files/image1.png" ]]; then fail "$name" "no '$dir/页 一_files/image1.png'; found: $(ls "$dir" | tr '\n' ' ')"
    elif ! head -c8 "$dir/页 一_files/image1.png" | od -An -c | grep -q 'P   N   G'; then fail "$name" "image1.png is not the PNG"
    elif ! grep -qF "src=\"$link\"" "$dir/页 一.html"; then fail "$name" "no src=\"$link\" in the page"
    else pass "$name"; fi
  fi

  name="standard input (-): the same bytes as from the file"
  cli_stdin "$dir/报告 一.docx" -
  if expect_rc "$name" 0; then
    if cmp -s out stdout.html; then pass "$name"
    else fail "$name" "differs from the file's output (standard input not read in binary mode?)"; fi
  fi

  name="--standalone: a whole page titled after the file"
  cli --standalone "$dir/报告 一.docx"
  if expect_rc "$name" 0; then
    if ! grep -q '<meta charset="utf-8">' out; then fail "$name" "no charset meta"
    elif has_bom out || has_cr out; then fail "$name" "BOM or CR bytes"
    else pass "$name"; fi
  fi

  name="broken document: exit 1, its UTF-8 name in the message"
  cli "$dir/坏 文件.docx"
  if expect_rc "$name" 1; then
    if grep -qF "docx2html: $dir/坏 文件.docx: " err; then pass "$name"
    else fail "$name" "stderr does not name the file in UTF-8: $(head -c 300 err)"; fi
  fi

  name="text file named .docx: exit 1"
  cli "$dir/文本.docx"
  expect_rc "$name" 1 && pass "$name"

  name="missing file: exit 1"
  cli "$dir/没有.docx"
  expect_rc "$name" 1 && pass "$name"

  name="batch with one bad document: exit 1, the good one written"
  cli -q -d "$dir/批量" "$dir/报告 一.docx" "$dir/坏 文件.docx"
  if expect_rc "$name" 1; then
    if cmp -s "$dir/批量/报告 一_docx.html" stdout.html && [[ ! -e "$dir/批量/坏 文件_docx.html" ]]; then pass "$name"
    else fail "$name" "outputs: $(ls "$dir/批量" 2>&1 | tr '\n' ' ')"; fi
  fi

  name="-o naming the input in other letter case: refused (exit 2), input kept"
  sum_before=$(sha256sum "$dir/报告 一.docx" | cut -d' ' -f1)
  cli -o "$dir/报告 一.DOCX" "$dir/报告 一.docx"
  if expect_rc "$name" 2; then
    if [[ "$(sha256sum "$dir/报告 一.docx" | cut -d' ' -f1)" == "$sum_before" ]]; then pass "$name"
    else fail "$name" "the input was changed"; fi
  fi

  for usage in "--no-such-option|$dir/报告 一.docx" "" "-o|x.html|$dir/报告 一.docx|$dir/坏 文件.docx" \
    "--images=files|$dir/报告 一.docx" "-j|0|$dir/报告 一.docx" "--track-changes=maybe|$dir/报告 一.docx" \
    "-|-"; do
    IFS='|' read -r -a args <<<"$usage"
    name="usage error: docx2html ${args[*]:-(no arguments)}: exit 2"
    cli "${args[@]}"
    if expect_rc "$name" 2; then
      if [[ -s out ]]; then fail "$name" "wrote to standard output"; else pass "$name"; fi
    fi
  done

  # -- wildcards, typed in Wine's cmd, which passes them on unexpanded.
  wild="通配 目录"
  mkdir -p "$wild"
  for f in "报告 一" "报告 二" "说明 文档"; do
    python3 "$w2h_root/scripts/windows/make_docx.py" good "$wild/$f.docx"
  done
  python3 "$w2h_root/scripts/windows/make_docx.py" broken "$wild/报告 坏.docx"
  printf 'not a document\n' >"$wild/说明.txt"
  cp docx2html.exe "$wild/"
  # wild_same NAME PATTERN LISTED...: the same exit status, files and
  # messages from "cmd /c docx2html.exe -d w PATTERN" as from docx2html.exe
  # with the files listed. Wine quotes only arguments with spaces in the
  # command line it gives cmd, so the pattern arrives as typed.
  wild_same() {
    local name=$1 line=$2 wrc lrc
    shift 2
    rm -rf "$wild/w" "$wild/l"
    set +e
    (cd "$wild" && "$wine_run" cmd /c docx2html.exe -j 1 -d w "$line") >out 2>err </dev/null
    wrc=$?
    (cd "$wild" && "$wine_run" ./docx2html.exe -j 1 -d l "$@") >/dev/null 2>err.listed </dev/null
    lrc=$?
    set -e
    # The summary line holds a time.
    if [[ $wrc != "$lrc" ]]; then fail "$name" "exit $wrc, listed $lrc; stderr: $(head -c 300 err | tr '\n' ' ')"
    elif [[ ! -d "$wild/w" ]] || ! diff -r -q "$wild/w" "$wild/l" >diff.txt 2>&1; then
      fail "$name" "outputs differ: $(head -3 diff.txt | tr '\n' ' '); written: $(ls "$wild/w" 2>&1 | tr '\n' ' ')"
    elif ! diff <(grep -v '^docx2html: converted ' err) <(grep -v '^docx2html: converted ' err.listed) >diff.txt; then
      fail "$name" "messages differ: $(head -4 diff.txt | tr '\n' ' ')"
    else pass "$name: exit $wrc, $(ls "$wild/w" | wc -l) files: $(ls "$wild/w" | tr '\n' ' ')"; fi
  }
  wild_same "cmd: docx2html.exe *.docx, as the files listed" "*.docx" \
    "报告 一.docx" "报告 二.docx" "报告 坏.docx" "说明 文档.docx"
  wild_same "cmd: docx2html.exe -d w 报告*.docx, as the files listed" "报告*.docx" \
    "报告 一.docx" "报告 二.docx" "报告 坏.docx"
  wild_same "cmd: docx2html.exe -d w 报告?一.docx (? one character)" "报告?一.docx" "报告 一.docx"

  name="cmd: a pattern matching one file writes to standard output, as the file would"
  set +e
  (cd "$wild" && "$wine_run" cmd /c docx2html.exe "说明*.docx") >out 2>err </dev/null
  rc=$?
  set -e
  if expect_rc "$name" 0; then
    if cmp -s out stdout.html; then pass "$name"; else fail "$name" "standard output differs from the listed file's"; fi
  fi

  name="cmd: a pattern matching nothing: exit 1, the pattern named"
  set +e
  (cd "$wild" && "$wine_run" cmd /c docx2html.exe -d w "没有*.docx") >out 2>err </dev/null
  rc=$?
  set -e
  if expect_rc "$name" 1; then
    if grep -qF "docx2html: 没有*.docx: no file matches this pattern" err; then pass "$name"
    else fail "$name" "stderr: $(head -c 300 err)"; fi
  fi

  # Wine puts the name in quotes for cmd, since it holds a space.
  name="cmd: \"报告 一.docx\" quoted, no wildcard: taken as it is"
  set +e
  (cd "$wild" && "$wine_run" cmd /c docx2html.exe "报告 一.docx") >out 2>err </dev/null
  rc=$?
  set -e
  if expect_rc "$name" 0; then
    if cmp -s out stdout.html; then pass "$name"; else fail "$name" "standard output differs"; fi
  fi

  name="--version: exit 0"
  cli --version
  if expect_rc "$name" 0; then
    if grep -q '^docx2html [0-9]' out; then pass "$name"; else fail "$name" "printed: $(head -c 200 out)"; fi
  fi

  name="--help: exit 0"
  cli --help
  if expect_rc "$name" 0; then
    if grep -q 'Exit status' out; then pass "$name"; else fail "$name" "no help text on standard output"; fi
  fi
  check_prefix=""
}
for cp in "${code_pages[@]}"; do
  W2H_WINE_LOCALE=${cp#*|} cli_checks "${cp%%|*}"
done

# ------------------------------------------------------------ Linux vs Windows
if [[ -x "$native" && -d "$corpus" ]]; then
  w2h_log "corpus: Linux docx2html vs docx2html.exe (code page 936)"
  export W2H_WINE_LOCALE=zh_CN.UTF-8
  cd "$work/936"
  ln -s "$(cd "$corpus" && pwd)" corpus
  for sub in corpus/*/; do
    sub=${sub%/}
    docs=()
    while IFS= read -r -d '' f; do docs+=("$f"); done < <(find "$sub" -maxdepth 1 -type f -iname '*.docx' -print0 | sort -z)
    ((${#docs[@]})) || continue
    for mode in standalone files messages; do
      case $mode in
        standalone) opts=(-q -j 2 --standalone) ;;
        files) opts=(-q -j 2 --images=files --comments) ;;
        # -v: what each document lost or approximated, also compared.
        messages) opts=(-v -j 2 --track-changes=show --keep-empty-paragraphs) ;;
      esac
      lin="lin-$mode/${sub#corpus/}"
      win="win-$mode/${sub#corpus/}"
      set +e
      "$native" "${opts[@]}" -d "$lin" "${docs[@]}" >/dev/null 2>lin.err
      lrc=$?
      set -e
      cli "${opts[@]}" -d "$win" "${docs[@]}"
      # Documents finish in any order with -j 2, and stderr is a text
      # stream on Windows (CR LF): compare the sorted lines without CR.
      # The summary line holds a time.
      grep -v '^docx2html: converted ' lin.err | sort >lin.sorted || true
      tr -d '\r' <err | grep -v '^docx2html: converted ' | sort >win.sorted || true
      files=$(find "$lin" -type f 2>/dev/null | wc -l)
      name="corpus ${sub#corpus/} (${#docs[@]} documents, $mode): same exit code, files and messages as Linux"
      if [[ $rc != "$lrc" ]]; then
        fail "$name" "exit $rc on Windows, $lrc on Linux; stderr: $(head -c 300 err | tr '\n' ' ')"
      elif ! diff -r -q "$lin" "$win" >diff.txt 2>&1 && [[ -d "$lin" || -d "$win" ]]; then
        fail "$name" "$(head -5 diff.txt | tr '\n' ' ')"
      elif ! diff lin.sorted win.sorted >diff.txt; then
        fail "$name" "messages differ: $(head -6 diff.txt | tr '\n' ' ')"
      else
        pass "$name: $files files identical"
      fi
    done
  done
else
  w2h_log "no Linux docx2html ($native) or no corpus ($corpus): the byte comparison is left out"
fi

checks_summary "" wine
