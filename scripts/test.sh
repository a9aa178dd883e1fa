#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# With --ci also: the Qt 6 build, the sanitizer run and a bounded fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
ci=0
[[ "${1:-}" == --ci ]] && ci=1

scripts/deps.sh "$([[ $ci == 1 ]] && echo ci || echo test)"
export QT_QPA_PLATFORM=offscreen
source scripts/cache.sh

# CI must not pass with its corpus gone: the corpus tests fail instead of skipping.
# CI also builds the benchmark tools, for the instruction count at its end.
cmake -S . -B build/test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWORD2HTML_REQUIRE_CORPUS="$([[ $ci == 1 ]] && echo ON || echo OFF)" \
  -DWORD2HTML_BENCH="$([[ $ci == 1 ]] && echo ON || echo OFF)"
cmake --build build/test -j"$(nproc)"
(cd build/test && ctest --output-on-failure -j"$(nproc)")

if [[ $ci == 1 ]]; then
  echo "== Qt 6 build"
  cmake -S . -B build/qt6 -DCMAKE_BUILD_TYPE=Release -DWORD2HTML_QT6=ON -DWORD2HTML_TESTS=OFF
  cmake --build build/qt6 -j"$(nproc)"
  if [[ -x scripts/sanitize.sh ]]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    scripts/sanitize.sh
  fi
  if [[ -x scripts/fuzz.sh ]]; then
    echo "== Fuzzing"
    scripts/fuzz.sh 60
  fi
  echo "== Windows x86-64: MinGW-w64 cross-build, tests under Wine"
  scripts/windows/ci.sh
  echo "== Instructions against the floor (callgrind; for the record, not a check)"
  scripts/instructions.sh --build-dir build/test book-1x || echo "(not counted)"
  echo "== Linux tests (see above)"
  (cd build/test && ctest -j"$(nproc)" 2>&1 | grep -E "tests passed|tests failed")
fi
