#!/usr/bin/env bash
# Cross-builds the converter library, docx2html.exe, docx_tests.exe,
# docx2html_unit_tests.exe, the fuzz replay programs, the window word2html.exe and its QtTest suites
# (tst_windows.exe, tst_startup.exe) for 64-bit Windows into build/win/,
# against the libraries and the static Qt from build-deps.sh. The build runs
# two Windows programs under Wine (test discovery and the fuzz seed writer),
# so it makes a Wine prefix unless WINEPREFIX names one.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

[[ -f "$w2h_deps/stamps/googletest" && -f "$w2h_deps/stamps/qtbase" ]] || "$w2h_root/scripts/windows/build-deps.sh"
trap w2h_wine_down EXIT
w2h_wine_up

t0=$SECONDS
mkdir -p "$w2h_build"
# pkg-config is kept out: on this machine it would only find the Linux
# libzip, and libzip's CMake package from the prefix is the Windows one.
cmake -S "$w2h_root" -B "$w2h_build" \
  -DCMAKE_TOOLCHAIN_FILE="$w2h_toolchain" \
  -DCMAKE_PREFIX_PATH="$w2h_prefix;$w2h_deps/qt" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
  -DWORD2HTML_GUI=ON -DWORD2HTML_TESTS=ON >"$w2h_build/configure.log" 2>&1 ||
  { cat "$w2h_build/configure.log" >&2; w2h_die "configure failed"; }
cmake --build "$w2h_build" -j"$w2h_jobs" 2>&1 | tee "$w2h_build/build.log" | grep -E 'warning:|error:|Error|Linking' >&2 || true
[[ ${PIPESTATUS[0]} == 0 ]] || w2h_die "build failed (log: $w2h_build/build.log)"
for exe in cli/docx2html.exe tests/docx_tests.exe tests/cli/docx2html_unit_tests.exe src/word2html.exe tests/app/tst_windows.exe tests/app/tst_startup.exe; do
  [[ -f "$w2h_build/$exe" ]] || w2h_die "missing $w2h_build/$exe"
done
w2h_log "cross-built in $((SECONDS - t0)) s: $(cd "$w2h_build" && find . -name '*.exe' -not -path './CMakeFiles/*' | sort | tr '\n' ' ')"
