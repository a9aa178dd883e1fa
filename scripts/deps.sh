#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build and the tests need; skips
# the install when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libzip-dev libpugixml-dev libcli11-dev
  qtbase5-dev qt6-base-dev
  libgtest-dev libgmock-dev
)
# run: a Chinese font so the window's texts show; ci: clang and its
# sanitizer/fuzzer runtime for the sanitizer and fuzzing runs.
case "${1:-test}" in
  run) packages+=(fonts-droid-fallback) ;;
  ci) packages+=(clang libclang-rt-dev python3) ;;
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
