#!/usr/bin/env bash
# The static Release build that bench.sh and compare.sh measure: on small
# documents, loading Debian's shared libzip (OpenSSL, libbz2) costs more
# than converting. Reconfigured every run so an older shared build folder
# switches over.
set -euo pipefail

usage="usage: scripts/bench-build.sh [BUILD_DIR]

Builds the benchmarks and docx2html with -DWORD2HTML_STATIC=ON into
BUILD_DIR (default build/bench), after scripts/static-deps.sh
(W2H_STATIC_DEPS_DIR overrides its folder, default build/static-deps)."
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
  -*) echo "$usage" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/bench}"
static_deps="${W2H_STATIC_DEPS_DIR:-$root/build/static-deps}"
W2H_STATIC_DEPS_DIR="$static_deps" "$root/scripts/static-deps.sh"
static_deps=$(cd "$static_deps" && pwd)
cmake -S "$root" -B "$build" -DWORD2HTML_GUI=OFF -DWORD2HTML_TESTS=OFF -DWORD2HTML_BENCH=ON \
  -DCMAKE_BUILD_TYPE=Release -DWORD2HTML_STATIC=ON -DWORD2HTML_STATIC_PREFIX="$static_deps/prefix" >/dev/null
cmake --build "$build" -j2 >/dev/null
