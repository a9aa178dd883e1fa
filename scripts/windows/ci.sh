#!/usr/bin/env bash
# Everything that can be shown about the Windows build without Windows, for
# CI on a fresh Debian 12 machine (as root, no display, Debian's archive as
# the only network):
#   1. Debian packages (MinGW-w64, Wine, ...) and deb-src entries;
#   2. zlib, libzip, pugixml, GoogleTest for Windows (build-deps.sh, cached);
#   3. the library, docx2html.exe, docx_tests.exe and the fuzz replays
#      cross-built into build-win/ (cross-build.sh);
#   4. docx2html built for Linux too, into build-win/native/, as the
#      reference for the byte-for-byte comparison;
#   5. all of it run under Wine (run-wine-tests.sh).
# Prints the time of each step. One Wine prefix, in a temporary folder,
# serves every step and is removed at the end.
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
packages() {
  w2h_install_packages "${w2h_packages[@]}"
  w2h_ensure_deb_src
}

t0=$SECONDS
step "packages" packages
step "Wine prefix" w2h_wine_up
step "Windows libraries" "$here/build-deps.sh"
step "cross-build" "$here/cross-build.sh"
step "Linux docx2html" native_build
rc=0
step "tests under Wine" "$here/run-wine-tests.sh" || rc=$?

echo
printf '%s\n' "${times[@]}"
printf '%-28s %4d s\n' "total" $((SECONDS - t0))
exit $rc
