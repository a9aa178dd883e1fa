#!/usr/bin/env bash
# Runs one Windows console program under Wine: wine.sh PROGRAM.exe ARGS...
# CMake uses it as the cross-compiling emulator (test discovery, the fuzz
# seed writer, ctest). Needs WINEPREFIX set to a prefix made by w2h_wine_up
# in lib.sh (ci.sh, cross-build.sh and run-wine-tests.sh make one).
set -euo pipefail
if [[ -z "${WINEPREFIX:-}" || ! -f "${WINEPREFIX}/.w2h-ready" ]]; then
  echo "wine.sh: WINEPREFIX is not set to a ready Wine prefix; run through ci.sh, cross-build.sh or run-wine-tests.sh" >&2
  exit 125
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# W2H_WINE_LOCALE picks the Windows code page, e.g. zh_CN.UTF-8 gives
# code page 936 as on a Chinese Windows; W2H_WINE_LOCPATH is where that
# locale was compiled (w2h_zh_locale in lib.sh). Set through env, since bash
# would warn on stderr about a locale the system does not have.
locale=()
if [[ -n "${W2H_WINE_LOCALE:-}" ]]; then
  locale=(LC_ALL="$W2H_WINE_LOCALE")
  [[ -n "${W2H_WINE_LOCPATH:-}" ]] && locale+=(LOCPATH="$W2H_WINE_LOCPATH")
fi
# Debian 12's wine64 package has no /usr/bin entry; the `wine` package adds one.
if [[ -x /usr/lib/wine/wine64 ]]; then
  exec env "${locale[@]}" /usr/lib/wine/wine64 "$@"
fi
exec env "${locale[@]}" wine "$@"
