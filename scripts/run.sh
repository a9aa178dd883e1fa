#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
source scripts/cache.sh
cmake -S . -B build/app -DCMAKE_BUILD_TYPE=Release -DWORD2HTML_TESTS=OFF
cmake --build build/app -j"$(nproc)"
exec build/app/src/word2html "$@"
