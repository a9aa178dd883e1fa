#!/usr/bin/env bash
# Builds the converter library, the CLI and the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer (WORD2HTML_SANITIZE=ON) into build/asan/
# and runs ctest there. Any sanitizer finding aborts its test, so the run
# fails on the first report.
#
#   scripts/sanitize.sh [extra ctest arguments, e.g. -R Robustness]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${SANITIZE_BUILD_DIR:-$root/build/asan}"
source "$root/scripts/cache.sh"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
[[ -f "$build/CMakeCache.txt" ]] && generator=()
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DWORD2HTML_SANITIZE=ON -DWORD2HTML_GUI=OFF -DWORD2HTML_TESTS=ON -DWORD2HTML_FUZZ=OFF >/dev/null
cmake --build "$build" -j2

# Leaks count as findings; a report names its source lines.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j2 "$@"
