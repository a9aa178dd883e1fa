#!/usr/bin/env bash
# Runs one Windows console program under Wine: wine.sh PROGRAM.exe ARGS...
# CMake uses it as the cross-compiling emulator (test discovery, the fuzz
# seed writer, ctest). Needs WINEPREFIX set to a prefix made by w2h_wine_up in lib.sh
# (run-wine-tests.sh and ci.sh make one in a temporary folder).
set -euo pipefail
if [[ -z "${WINEPREFIX:-}" || ! -f "${WINEPREFIX}/.w2h-ready" ]]; then
  echo "wine.sh: WINEPREFIX is not set to a ready Wine prefix; run through ci.sh, cross-build.sh or run-wine-tests.sh" >&2
  exit 125
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# Debian 12's wine64 package has no /usr/bin entry; the `wine` package adds one.
if [[ -x /usr/lib/wine/wine64 ]]; then
  exec /usr/lib/wine/wine64 "$@"
fi
exec wine "$@"
