#!/usr/bin/env bash
# Lists the documents whose standalone page is wider than a phone's screen:
# each is converted with --standalone, shown in a 400 px wide frame by
# headless Chromium, and its scroll width measured, together with the first
# element that reaches past the screen outside a table's own scroll box and
# outside a paragraph that scrolls. Prints; checks nothing.
set -euo pipefail

usage="usage: scripts/phone_width.sh [--width PX] [--docx2html PATH] [FOLDER_OR_DOCX...]

Default: every .docx under ../shared/corpus, 400 px, build/bench/cli/docx2html.
Needs chromium (Debian package chromium)."

root=$(cd "$(dirname "$0")/.." && pwd)
width=400
tool="$root/build/bench/cli/docx2html"
inputs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --width) width=$2; shift 2 ;;
    --docx2html) tool=$2; shift 2 ;;
    -h | --help) echo "$usage"; exit 0 ;;
    -*) echo "$usage" >&2; exit 2 ;;
    *) inputs+=("$1"); shift ;;
  esac
done
[ ${#inputs[@]} -gt 0 ] || inputs=("$root/../shared/corpus")
command -v chromium >/dev/null || { echo "phone_width.sh: chromium is not installed" >&2; exit 1; }
[ -x "$tool" ] || { echo "phone_width.sh: no $tool (scripts/bench-build.sh builds it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Headless Chromium keeps its window at least 500 px wide: the page goes in
# a frame of the width asked for, and tells the frame's parent what it saw.
measure='<script>window.addEventListener("load", () => {
  let first = "";
  for (const e of document.body.querySelectorAll("*")) {
    if (e.closest(".table-box")) continue;
    let scrolls = false;
    for (let p = e.parentElement; p && !scrolls; p = p.parentElement) scrolls = getComputedStyle(p).overflowX === "auto";
    if (!scrolls && e.getBoundingClientRect().right > window.innerWidth + 1) {
      first = e.tagName.toLowerCase() + " reaching " + Math.round(e.getBoundingClientRect().right) + " px";
      break;
    }
  }
  parent.postMessage(document.documentElement.scrollWidth + " " + first, "*");
});</script>'

n=0 wide=0
while IFS= read -r -d '' doc; do
  n=$((n + 1))
  page="$work/page.html"
  if ! "$tool" --standalone -o "$page" "$doc" 2>/dev/null; then
    echo "not converted: $doc"
    continue
  fi
  printf '%s\n' "$measure" >>"$page"
  printf '<html><body><iframe src="page.html" width="%s" height="800" style="border:0"></iframe><script>
window.addEventListener("message", e => document.body.setAttribute("data-seen", e.data));</script></body></html>\n' \
    "$width" >"$work/frame.html"
  seen=$(timeout 60 chromium --headless --no-sandbox --disable-gpu --user-data-dir="$work/profile" \
    --window-size=800,900 --virtual-time-budget=4000 --dump-dom "file://$work/frame.html" 2>/dev/null |
    sed -n 's/.*data-seen="\([^"]*\)".*/\1/p' | head -1)
  scroll=${seen%% *}
  if [ -z "$scroll" ]; then
    echo "not measured: $doc"
  elif [ "$scroll" -gt $((width + 1)) ]; then
    wide=$((wide + 1))
    echo "${scroll} px wide (${seen#* }): $doc"
  fi
done < <(find "${inputs[@]}" -name '*.docx' -print0 | sort -z)
echo "$n documents at $width px: $wide wider than the screen"
