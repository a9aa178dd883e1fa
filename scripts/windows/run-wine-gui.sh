#!/usr/bin/env bash
# The window (word2html.exe, cross-built by cross-build.sh against the static
# Qt) under Wine on an Xvfb display, with the windows platform plugin:
#  1. the PE files: word2html.exe a 64-bit GUI program (no console) with
#     icon and version information, docx2html.exe a console program, both
#     importing only Windows' own DLLs (pe_check.py);
#  2. the app's QtTest suites, tst_windows.exe and tst_startup.exe;
#  3. word2html.exe started in an empty folder: tools.png written, a window
#     of 300x100 titled "word一键转html" with its Chinese texts drawn;
#  4. one use as a user makes it, with the mouse and keyboard (xdotool):
#     "选择文件", a document under "文档 目录/报告 一.docx" typed into Wine's
#     file dialog, "开始转换", No: the export beside the document is UTF-8
#     without BOM with CR LF line ends and the text docx2html.exe gives;
#     again, Yes: the X clipboard (shared by Wine) holds the HTML.
# 2 to 4 run with the Western (1252) and the Chinese (936) code page;
#  5. 3 and 4 again at 144 and 192 DPI (Windows' 150 % and 200 %): the
#     window and the question box grown by the scale factor, the label's
#     text whole and as much larger.
# Chinese text needs a font: fonts-wqy-microhei, found by Wine through
# fontconfig.
#
#   run-wine-gui.sh [--screenshot FILE]
#
# --screenshot also saves the window in a Wine desktop (which draws the
# window frame, as Windows does) as FILE, e.g. docs/screenshot-windows.png,
# and beside it the window and the question box at each DPI,
# screenshot-windows-{96,144,192}dpi.png and screenshot-windows-box-*.png.
# Ends with "wine-gui: N passed, N failed" and exits 1 if anything failed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/checks.sh"

screenshot="" shots=""
if [[ "${1:-}" == --screenshot ]]; then
  screenshot="$(realpath -m "$2")"
  # The window and the question box at each DPI go beside it.
  shots="$(dirname "$screenshot")"
fi

here="$w2h_root/scripts/windows"
app_exe="$w2h_build/src/word2html.exe"
cli_exe="$w2h_build/cli/docx2html.exe"
wine_run="$here/wine.sh"
title="word一键转html"
[[ -f "$app_exe" ]] || w2h_die "no $app_exe: run scripts/windows/cross-build.sh (it builds the window once Qt is built)"

work="$(mktemp -d /tmp/w2h-wine-gui.XXXXXX)"
pids=()
cleanup() {
  local p
  for p in ${pids[@]+"${pids[@]}"}; do kill "$p" 2>/dev/null || true; done
  w2h_wine_down
  rm -rf "$work"
}
trap cleanup EXIT

# ------------------------------------------------------------ display
mkdir -p "$work/fb"
# As large as a 200 % laptop's screen (2560x1600): on a smaller one the
# question box is narrowed to fit the screen, as Qt does on any system.
Xvfb -displayfd 3 -screen 0 2560x1600x24 -fbdir "$work/fb" -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log" >&2; w2h_die "Xvfb did not start"; }
export DISPLAY=":$(head -1 "$work/display")"
screen="$work/fb/Xvfb_screen0"
# A prefix of its own, started on this display: in the one ci.sh shares
# with the console steps, whose server started without a display, Qt was
# given a smaller screen (the question box came out narrowed as on a
# 1024x768 one).
unset WINEPREFIX
w2h_wine_up
w2h_zh_locale
# Keep the pointer out of pictures.
xdotool mousemove 2559 1599

# ------------------------------------------------------------ PE files
version=$(sed -n 's/^project(word2html VERSION \([0-9.]*\) .*/\1/p' "$w2h_root/CMakeLists.txt")
name="word2html.exe: GUI program, icon, version $version, only Windows DLLs"
if python3 "$here/pe_check.py" "$app_exe" --gui --icon --version "$version" --product "$title" >"$work/pe.log" 2>&1; then
  pass "$name"
else
  fail "$name" "$(grep FAIL "$work/pe.log" | tr '\n' ' ')"
fi
cat "$work/pe.log"
name="docx2html.exe: console program, only Windows DLLs"
if python3 "$here/pe_check.py" "$cli_exe" --console >"$work/pe.log" 2>&1; then pass "$name"
else fail "$name" "$(grep FAIL "$work/pe.log" | tr '\n' ' ')"; fi

# ------------------------------------------------------------ QtTest suites
qt_suite() {  # EXE LABEL [TEST FUNCTION...]
  local exe=$1 label=$2 log="$work/$1-$2.log" t0=$SECONDS rc totals
  shift 2
  w2h_log "$exe under Wine, code page $label"
  # The results into a file (Z: is Wine's drive for /): the suites capture
  # standard output themselves, and a redirected one lost QtTest's lines.
  set +e
  (cd "$w2h_build/tests/app" && QT_QPA_PLATFORM=windows timeout 600 "$wine_run" "./$exe" -o "Z:${log//\//\\},txt" "$@") \
    >"$log.out" 2>&1 </dev/null
  rc=$?
  set -e
  [[ -f "$log" ]] || cp "$log.out" "$log"
  totals=$(tr -d '\r' <"$log" | grep -m1 '^Totals:' || true)
  if [[ $rc == 0 && -n "$totals" && "$totals" == *", 0 failed,"* ]]; then
    pass "$exe, code page $label: ${totals#Totals: } ($((SECONDS - t0)) s)"
  else
    tr -d '\r' <"$log" | grep -E -A3 '^FAIL!|^QFATAL|^QWARN' | head -40 || true
    fail "$exe, code page $label" "exit $rc; ${totals:-no totals (crashed or hung); last lines: $(tail -3 "$log" | tr -d '\r' | tr '\n' ' ')}"
  fi
}

# ------------------------------------------------------------ the real window
find_window() {  # NAME-REGEX [SECONDS]: the first visible X window so named
  local w
  for _ in $(seq $((${2:-30} * 10))); do
    w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [[ -n "$w" ]] && { echo "$w"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {  # X-WINDOW: waits until it is unmapped or destroyed
  for _ in $(seq 100); do
    xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
    sleep 0.1
  done
  return 1
}
geometry() {  # X-WINDOW: "X Y W H"
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
click_at() {  # X-WINDOW DX DY
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.3
}
# Without a window manager keys go where the pointer is: the pointer is put
# on the window, which is also given the X input focus, before typing.
focus_on() {  # X-WINDOW
  xdotool mousemove --window "$1" 8 8
  xdotool windowfocus "$1" 2>/dev/null || true
  sleep 0.3
}
wait_file() {  # PATH: up to 20 s
  for _ in $(seq 200); do [[ -f "$1" ]] && return 0; sleep 0.1; done
  return 1
}
embedded_png() { sed -n 's/^const char img\[\] = "\(.*\)";$/\1/p' "$w2h_root/src/tools_png.cpp" | base64 -d; }

# The window's size and the label's ink at 96 DPI, the measure of the others.
base_w=0 base_h=0 base_ink_w=0 base_ink_h=0 base_box_w=0 base_box_h=0

# The display's DPI for the programs started next: Windows' setting (what
# "Scale" in Settings and winecfg's "Screen resolution" write), read by each
# program as it starts.
set_dpi() {  # DPI
  "$wine_run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1 </dev/null ||
    w2h_die "could not set LogPixels to $1"
}

# within ACTUAL WANT: ACTUAL is WANT give or take 4 % (text is hinted to
# whole pixels, so a line of it does not grow by exactly the factor).
within() { python3 -c 'import sys; a, w = float(sys.argv[1]), float(sys.argv[2]); sys.exit(0 if abs(a - w) <= 0.04 * w + 1 else 1)' "$1" "$2"; }

window_checks() {  # LABEL [DPI]
  local label=$1 dpi=${2:-96}
  local dir="$work/$label-$dpi" win geo x y w h ink cols
  local run="$dir/run" docs="$dir/文档 目录"
  local doc="$docs/报告 一.docx" out="$docs/报告 一_docx.html"
  local p="code page $label, $dpi DPI: "
  set_dpi "$dpi"
  mkdir -p "$run" "$docs"
  python3 "$here/make_docx.py" good "$doc"
  embedded_png >"$dir/embedded.png"
  # A relative path: an argument starting with / reads as an option on Windows.
  (cd "$docs" && "$wine_run" "$cli_exe" "$(basename "$doc")") >"$dir/expected.html" 2>"$dir/cli.err" </dev/null ||
    fail "${p}docx2html.exe on the document" "$(head -c 300 "$dir/cli.err")"

  w2h_log "word2html.exe under Wine, code page $label"
  xdotool mousemove 2559 1599
  (cd "$run" && exec "$wine_run" "$app_exe") >"$dir/app.out" 2>"$dir/app.err" </dev/null &
  local app=$!
  pids+=("$app")

  if ! win=$(find_window "^$title\$" 60); then
    fail "${p}window" "no window titled $title within 60 s; stderr: $(head -c 300 "$dir/app.err")"
    kill "$app" 2>/dev/null || true
    return
  fi
  sleep 1  # first paint
  read -r x y w h <<<"$(geometry "$win")"
  # resize(300, 100); the layout may ask for more height with a taller font
  # (tst_windows checks the exact rule: at least 100, as the layout needs).
  # At more DPI both grow by the scale factor, unrounded.
  if ((dpi == 96)); then
    if [[ $w == 300 ]] && ((h >= 100 && h <= 200)); then pass "${p}window titled $title, ${w}x${h} (asked 300x100)"
    else fail "${p}window size" "${w}x${h}, expected 300 wide and 100 to 200 high"; fi
    base_w=$w base_h=$h
  elif ((w == 300 * dpi / 96)) && within "$h" "$((base_h * dpi / 96))"; then
    pass "${p}window ${w}x${h}, ${base_w}x${base_h} at 96 DPI times $((100 * dpi / 96)) %"
  else
    fail "${p}window size" "${w}x${h}, expected $((300 * dpi / 96)) wide and about $((base_h * dpi / 96)) high"
  fi

  name="${p}tools.png written in the empty working folder"
  if [[ "$(ls -A "$run")" == tools.png ]] && cmp -s "$run/tools.png" "$dir/embedded.png"; then pass "$name"
  else fail "$name" "folder holds: $(ls -A "$run" | tr '\n' ' ')"; fi

  # Something drawn in the label's and each button's area (the exact glyphs
  # are checked by tst_windows' texts_have_glyphs); kept as a picture too.
  python3 "$here/xwd.py" crop "$screen" "$x" "$y" "$w" "$h" "$dir/window.png"
  name="${p}texts drawn"
  read -r ink cols <<<"$(python3 "$here/xwd.py" ink "$screen" "$((x + 4))" "$((y + 4))" "$((w - 8))" "$((h / 3))")"
  if ((cols >= 60)); then pass "$name (label: $ink pixels over $cols columns)"
  else fail "$name" "the label's area has ink in $cols columns only"; fi
  # The label's text, whole and grown with the window: the box of its ink
  # is as many times wider and taller as the window is (a clipped or
  # unscaled text would be smaller).
  local l t r b
  read -r l t r b <<<"$(python3 "$here/xwd.py" box "$screen" "$((x + 4))" "$((y + 4))" "$((w - 8))" "$((h / 3))")"
  if ((dpi == 96)); then
    base_ink_w=$((r - l + 1)) base_ink_h=$((b - t + 1))
  else
    name="${p}label text whole and scaled"
    if within "$((r - l + 1))" "$((base_ink_w * dpi / 96))" && within "$((b - t + 1))" "$((base_ink_h * dpi / 96))"; then
      pass "$name: $((r - l + 1))x$((b - t + 1)) pixels of ink, ${base_ink_w}x${base_ink_h} at 96 DPI"
    else
      fail "$name" "ink $((r - l + 1))x$((b - t + 1)), expected about $((base_ink_w * dpi / 96))x$((base_ink_h * dpi / 96))"
    fi
  fi
  if [[ -n "$shots" ]]; then cp "$dir/window.png" "$shots/screenshot-windows-${dpi}dpi.png"; fi

  # -- one use: choose, convert, No.
  choose_and_convert "$win" "$doc" "$dir" "$p" || { kill "$app" 2>/dev/null || true; return; }
  local box
  name="${p}No: export beside the document"
  if ! box=$(find_window '^提示$' 30); then fail "$name" "no question box"; kill "$app"; return; fi
  question_box "$box" "$dir" "$p" "$dpi"
  focus_on "$box"
  xdotool key --clearmodifiers alt+n
  if ! wait_file "$out"; then
    fail "$name" "no $out; folder: $(ls "$docs" | tr '\n' ' ')"
  else
    sleep 0.5
    if [[ "$(head -c3 "$out" | od -An -tx1 | tr -d ' ')" == efbbbf ]]; then fail "$name" "starts with a BOM"
    elif ! python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); n = d.count(b"\r\n")
sys.exit(0 if n and d.count(b"\n") == n == d.count(b"\r") else 1)' "$out"; then
      fail "$name" "not every line ends in CR LF"
    elif ! cmp -s <(tr -d '\r' <"$out") "$dir/expected.html"; then fail "$name" "text differs from docx2html.exe's"
    elif ! grep -qF "你好，世界：报告一" "$out"; then fail "$name" "no Chinese text in UTF-8"
    else pass "$name: UTF-8 without BOM, CR LF, same text as docx2html.exe"; fi
  fi
  gone "$box" || true

  # -- again, Yes: the clipboard.
  name="${p}Yes: HTML on the clipboard"
  click_button "$win" 2
  if ! box=$(find_window '^提示$' 30); then fail "$name" "no question box"; kill "$app"; return; fi
  focus_on "$box"
  xdotool key --clearmodifiers Return
  gone "$box" || true
  sleep 1
  local clip=""
  for _ in 1 2 3 4 5; do
    clip=$(timeout 10 xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null | tr -d '\r' | head -c 200000 || true)
    [[ -n "$clip" && "$clip" != Z:* ]] && break
    sleep 1
  done
  if [[ "$clip" == "$(cat "$dir/expected.html")" ]]; then pass "$name: same text as docx2html.exe"
  else fail "$name" "clipboard holds $(printf '%s' "$clip" | head -c 120 | tr '\n' ' ')"; fi

  name="${p}nothing else written beside the document"
  if [[ "$(ls -A "$docs" | sort | tr '\n' '|')" == "报告 一.docx|报告 一_docx.html|" ]]; then pass "$name"
  else fail "$name" "folder holds: $(ls -A "$docs" | tr '\n' ' ')"; fi

  # Closing the window ends the program with 0.
  name="${p}Alt+F4 closes the window, exit status 0"
  focus_on "$win"
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app" 2>/dev/null; then
    fail "$name" "still running 10 s later"
    kill "$app" 2>/dev/null || true
  else
    local status=0
    wait "$app" || status=$?
    if [[ $status == 0 ]]; then pass "$name"; else fail "$name" "exit status $status"; fi
  fi
}

# The question box grows with the DPI as the window does; its picture is
# kept (docs/ with --screenshot).
question_box() {  # X-WINDOW DIR PREFIX DPI
  local box=$1 dir=$2 p=$3 dpi=$4 x y w h
  xdotool mousemove 2559 1599
  sleep 1  # first paint
  read -r x y w h <<<"$(geometry "$box")"
  python3 "$here/xwd.py" crop "$screen" "$x" "$y" "$w" "$h" "$dir/box.png"
  if [[ -n "$shots" ]]; then cp "$dir/box.png" "$shots/screenshot-windows-box-${dpi}dpi.png"; fi
  if ((dpi == 96)); then
    base_box_w=$w base_box_h=$h
    return
  fi
  local name="${p}question box ${w}x${h}, grown with the DPI"
  # Its text is laid out again at the new size, so a line may break a
  # little differently: a looser measure than the window's.
  if python3 -c 'import sys; w, h, bw, bh, f = map(float, sys.argv[1:]); sys.exit(0 if abs(w / bw - f) < 0.15 * f and abs(h / bh - f) < 0.15 * f else 1)' \
    "$w" "$h" "$base_box_w" "$base_box_h" "$(python3 -c "print($dpi / 96)")"; then
    pass "$name (${base_box_w}x${base_box_h} at 96 DPI)"
  else
    fail "$name" "${base_box_w}x${base_box_h} at 96 DPI; expected about $((base_box_w * dpi / 96))x$((base_box_h * dpi / 96))"
  fi
  local ink cols
  read -r ink cols <<<"$(python3 "$here/xwd.py" ink "$screen" "$x" "$y" "$w" "$((h / 2))")"
  name="${p}question box text drawn"
  if ((cols >= w / 3)); then pass "$name ($ink pixels over $cols columns)"
  else fail "$name" "ink in $cols columns only"; fi
}

# The buttons' centres, from the window's layout: the bottom row, left and
# right half; 20 pixels above the bottom at 96 DPI, more when scaled.
click_button() {  # X-WINDOW 1|2
  local x y w h
  read -r x y w h <<<"$(geometry "$1")"
  click_at "$1" $(((2 * $2 - 1) * w / 4)) $((h - 20 * dpi / 96))
}

choose_and_convert() {  # X-WINDOW DOC DIR PREFIX
  local win=$1 doc=$2 dir=$3 p=$4 dlg winpath
  click_button "$win" 1
  if ! dlg=$(find_window '^选择文件$' 30); then
    fail "${p}file dialog" "no dialog titled 选择文件 after clicking the left button"
    return 1
  fi
  sleep 1
  # Typed as a user would paste it: Wine shares the X clipboard.
  winpath="Z:${doc//\//\\}"
  printf '%s' "$winpath" >"$dir/path.txt"
  xclip -selection clipboard -i -quiet "$dir/path.txt" >/dev/null 2>&1 &
  local xclip_pid=$!
  pids+=("$xclip_pid")
  sleep 0.5
  focus_on "$dlg"
  xdotool key --clearmodifiers ctrl+v
  sleep 0.5
  xdotool key --clearmodifiers Return
  if ! gone "$dlg"; then
    fail "${p}file dialog" "still open after entering the path"
    return 1
  fi
  kill "$xclip_pid" 2>/dev/null || true
  pass "${p}document chosen in Wine's file dialog: $(basename "$doc")"
  sleep 0.5
  click_button "$win" 2
}

for cp in "1252|" "936|zh_CN.UTF-8"; do
  export W2H_WINE_LOCALE=${cp#*|}
  label=${cp%%|*}
  qt_suite tst_windows.exe "$label"
  # All but run_app_exits_zero and scaled_window, which never return under
  # Wine 8: the window closed from a zero timer does not end the event loop
  # there. The program itself ends with 0 when its window is closed (Alt+F4,
  # below), and its scaling is checked from outside at 144 and 192 DPI.
  qt_suite tst_startup.exe "$label" embedded_icon icon_written_when_missing existing_entry_left_alone \
    unwritable_directory program_starts
  window_checks "$label"
done
# High-DPI screens (150 % and 200 %), with the Chinese code page; then
# back to 96 DPI for the screenshot.
export W2H_WINE_LOCALE=zh_CN.UTF-8
for dpi in 144 192; do
  window_checks 936 "$dpi"
done
set_dpi 96
unset W2H_WINE_LOCALE

# ------------------------------------------------------------ screenshot
if [[ -n "$screenshot" ]]; then
  mkdir -p "$work/shot"
  xdotool mousemove 2559 1599
  # Chinese code page: Wine draws the title with a font that has the glyphs.
  (cd "$work/shot" && W2H_WINE_LOCALE=zh_CN.UTF-8 exec "$wine_run" explorer /desktop=w2h,640x400 "$app_exe") \
    >/dev/null 2>&1 </dev/null &
  pids+=($!)
  find_window "^$title\$" 60 >/dev/null || true
  sleep 8
  python3 "$here/xwd.py" window "$screen" 0 0 640 400 "$screenshot"
  w2h_log "screenshot: $screenshot"
fi

checks_summary " (window)" wine-gui
