#!/usr/bin/env bash
# Everything that can be shown about the Windows build without Windows, for
# CI on a fresh Debian 12 machine (as root, no display of its own, Debian's
# archive as the only network):
#   1. Debian packages (MinGW-w64, Wine, Xvfb, ...) and deb-src entries;
#   2. zlib, libzip, pugixml, GoogleTest for Windows (build-deps.sh, cached);
#   3. a static Qt 5 for Windows (build-qt.sh, cached);
#   4. the library, docx2html.exe, docx_tests.exe, the fuzz replays, the
#      window word2html.exe and its QtTest suites cross-built into
#      build/win/ (cross-build.sh);
#   5. docx2html built for Linux too, into build/win/native/, as the
#      reference for the byte-for-byte comparison;
#   6. the console programs run under Wine (run-wine-tests.sh);
#   7. the window under Wine on Xvfb (run-wine-gui.sh);
#   8. the release zip (package.sh), checked to be reproducible.
# Prints the time of each step. One Wine prefix, in a temporary folder,
# serves every step but the window's (run-wine-gui.sh makes its own on its
# display) and is removed at the end.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
here="$w2h_root/scripts/windows"

trap w2h_wine_down EXIT
times=()
step() {  # NAME COMMAND...
  local name=$1 t=$SECONDS rc=0
  shift
  w2h_log "$name"
  "$@" || rc=$?
  times+=("$(printf '%-28s %4d s' "$name" $((SECONDS - t)))")
  return $rc
}
native_build() {
  local log="$w2h_build/native.log"
  mkdir -p "$w2h_build"
  { cmake -S "$w2h_root" -B "$w2h_build/native" -DCMAKE_BUILD_TYPE=Release \
      -DWORD2HTML_GUI=OFF -DWORD2HTML_TESTS=OFF &&
      cmake --build "$w2h_build/native" --target docx2html -j"$w2h_jobs"; } >"$log" 2>&1 ||
    { tail -30 "$log" >&2; w2h_die "Linux build of docx2html failed (log: $log)"; }
}
# The release zip twice: its programs must be byte for byte the ones of the
# separate cross-build in build/win/ (stripped), and a second packaging must
# give the same zip.
release_zip() {
  local out="$w2h_build/dist" again="$w2h_build/dist-again" zip name e
  rm -rf "$out" "$again"
  "$here/package.sh" "$out" || return 1
  zip=$(ls "$out"/word2html-*-win64.zip)
  "$here/package.sh" "$again" >/dev/null || return 1
  cmp "$zip" "$again/$(basename "$zip")" || { w2h_log "packaging twice gave different zips"; return 1; }
  mkdir -p "$out/unzipped" "$out/stripped"
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$out/unzipped"
  name=$(basename "$zip" .zip)
  for e in src/word2html.exe cli/docx2html.exe; do
    SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o "$out/stripped/${e#*/}" "$w2h_build/$e"
    cmp "$out/unzipped/$name/${e#*/}" "$out/stripped/${e#*/}" ||
      { w2h_log "${e#*/} in the zip differs from the one built in $w2h_build"; return 1; }
  done
  w2h_log "release zip reproducible: $(basename "$zip"), $(stat -c %s "$zip") bytes: $(python3 -c 'import sys, zipfile; print(" ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")"
}
packages() {
  w2h_install_packages "${w2h_packages[@]}"
  w2h_ensure_deb_src
}

t0=$SECONDS
step "packages" packages
step "Wine prefix" w2h_wine_up
step "Windows libraries" "$here/build-deps.sh" --no-qt
step "Qt for Windows" "$here/build-qt.sh"
step "cross-build" "$here/cross-build.sh"
step "Linux docx2html" native_build
rc=0
step "tests under Wine" "$here/run-wine-tests.sh" || rc=$?
step "window under Wine" "$here/run-wine-gui.sh" || rc=$?
step "release zip" release_zip || rc=$?

echo
printf '%s\n' "${times[@]}"
printf '%-28s %4d s\n' "total" $((SECONDS - t0))
exit $rc
