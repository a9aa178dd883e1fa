# shellcheck shell=bash
# Shared by the scripts in this folder; sourced, not run.
# Paths, the Debian packages the Windows cross-build needs, and a Wine prefix
# in a temporary folder; the shared helpers come from ../debian-source.sh.

w2h_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
# The machine's cache (ccache, and the libraries and Qt built here) outlives
# the clone: see ../cache.sh.
source "$w2h_root/scripts/cache.sh"
w2h_deps="${W2H_DEPS_DIR:-$w2h_cache/win-deps}"
w2h_prefix="$w2h_deps/prefix"
w2h_build="${W2H_BUILD_DIR:-$w2h_root/build/win}"
w2h_toolchain="$w2h_root/cmake/mingw-w64-x86_64.cmake"
# The machines this runs on have 2 cores shared with other work.
w2h_jobs="${W2H_JOBS:-2}"

w2h_packages=(
  g++-mingw-w64-x86-64-posix  # the cross compiler, posix threads for std::thread
  wine64                      # runs the 64-bit programs
  perl                        # Qt's configure and syncqt
  xvfb xdotool xclip x11-utils  # a display for the window, driven from outside
  fonts-wqy-microhei          # a Chinese font Wine finds through fontconfig
  cmake make ccache
  dpkg-dev                    # apt-get source unpacks and patches with it
  bzip2 xz-utils              # the source tarballs
  libcli11-dev                # header-only: its headers are copied for Windows
  python3                     # writes the test documents
  locales                     # zh_CN for Wine's Chinese code page (936)
  # The same converter built for Linux, to compare output byte for byte.
  g++ pkg-config libzip-dev libpugixml-dev libdeflate-dev
)

# One build of the cached libraries at a time on this machine: a second CI
# run waits here, then finds them built. Scripts started by the one holding
# the lock (build-deps.sh starts build-qt.sh) don't take it again.
w2h_lock_deps() {
  [[ -n "${W2H_DEPS_LOCKED:-}" ]] && return 0
  mkdir -p "$w2h_deps"
  exec {w2h_lock_fd}>"$w2h_deps/.lock"
  if ! flock -n "$w2h_lock_fd"; then
    w2h_log "waiting for another build of $w2h_deps"
    flock "$w2h_lock_fd"
  fi
  export W2H_DEPS_LOCKED=1
}

# Logging, apt and deb-src helpers, building from Debian source packages.
source "$w2h_root/scripts/debian-source.sh"

# Wine takes the Windows code page from the Linux locale and decodes the
# arguments with it, so zh_CN.UTF-8 must exist; it is compiled into the deps
# folder (LOCPATH) rather than into the system's locales.
w2h_zh_locale() {
  W2H_WINE_LOCPATH="$w2h_deps/locale"
  export W2H_WINE_LOCPATH
  [[ -f "$W2H_WINE_LOCPATH/zh_CN.UTF-8/LC_CTYPE" ]] && return 0
  mkdir -p "$W2H_WINE_LOCPATH"
  localedef -i zh_CN -f UTF-8 "$W2H_WINE_LOCPATH/zh_CN.UTF-8" >&2 ||
    w2h_die "localedef zh_CN.UTF-8 failed (the locales package has the sources)"
}

w2h_wine_bin() {
  if [[ -x /usr/lib/wine/wine64 ]]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
}
w2h_wineserver_bin() {
  if [[ -x /usr/lib/wine/wineserver ]]; then echo /usr/lib/wine/wineserver; else command -v wineserver; fi
}

# Makes a Wine prefix in a temporary folder and exports WINEPREFIX, unless
# WINEPREFIX already names a ready one (ci.sh makes one for all steps).
# A persistent wineserver is started first with its output sent nowhere:
# otherwise every program start pays for a new server, and a server that
# inherited a pipe keeps the reader of that pipe waiting forever.
w2h_wine_owned=0
w2h_wine_up() {
  export WINEDEBUG=-all
  if [[ -n "${WINEPREFIX:-}" && -f "$WINEPREFIX/.w2h-ready" ]]; then return 0; fi
  WINEPREFIX="$(mktemp -d /tmp/w2h-wine.XXXXXX)"
  export WINEPREFIX
  w2h_wine_owned=1
  local t0=$SECONDS
  "$(w2h_wineserver_bin)" -p </dev/null >/dev/null 2>&1
  # Gecko and Mono are not wanted for console programs.
  WINEDLLOVERRIDES="mscoree,mshtml=" "$(w2h_wine_bin)" wineboot -i </dev/null >"$WINEPREFIX/boot.log" 2>&1 ||
    { cat "$WINEPREFIX/boot.log" >&2; w2h_die "wineboot failed"; }
  [[ -d "$WINEPREFIX/drive_c/windows/system32" ]] || w2h_die "wineboot made no prefix in $WINEPREFIX"
  touch "$WINEPREFIX/.w2h-ready"
  w2h_log "Wine prefix $WINEPREFIX ready in $((SECONDS - t0)) s"
}

# Stops this script's wineserver and removes its prefix; leaves a prefix it
# did not make alone.
w2h_wine_down() {
  if [[ $w2h_wine_owned == 1 && -n "${WINEPREFIX:-}" ]]; then
    "$(w2h_wineserver_bin)" -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    w2h_wine_owned=0
  fi
}
