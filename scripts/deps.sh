#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages one purpose needs; skips the install
# when everything is already there.
set -euo pipefail

usage="usage: scripts/deps.sh [run|test|ci]

  run   build and start the window (scripts/run.sh): compiler, CMake,
        Qt 5 widgets, libzip, libdeflate, pugixml, CLI11, a Chinese font
  test  run, plus GoogleTest (scripts/test.sh); the default
  ci    test, plus Qt 6, clang with its sanitizer and fuzzer runtime,
        python3, Google Benchmark and valgrind (scripts/test.sh --ci)

The Windows cross-build installs its own packages (scripts/windows/lib.sh)."

# What the app build needs: the CLI (CLI11) is always built with it.
run=(
  build-essential cmake pkg-config
  ccache  # compiler results shared by every clone (scripts/cache.sh)
  libzip-dev libpugixml-dev libcli11-dev libdeflate-dev zlib1g-dev
  qtbase5-dev
  fonts-droid-fallback  # the window's Chinese texts
)
test=("${run[@]}" libgtest-dev libgmock-dev)
# The Qt 6 build, the sanitizer and fuzzing runs; fuzz.sh's corpus step.
ci=("${test[@]}" qt6-base-dev clang libclang-rt-dev python3 libbenchmark-dev valgrind)

case "${1:-test}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${test[@]}") ;;
  ci) packages=("${ci[@]}") ;;
  -h | --help) echo "$usage"; exit 0 ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
