# shellcheck shell=bash
# The machine's build cache, shared by every clone on it; sourced, not run.
#
#   ${XDG_CACHE_HOME:-~/.cache}/word2html/   (W2H_CACHE_DIR overrides)
#     ccache/     compiler results of every build (Linux, Qt 6, sanitizers,
#                 fuzzing, MinGW-w64): a clone compiles what changed only
#     win-deps/   the Windows libraries and Qt (scripts/windows/), each kept
#                 by a stamp of its Debian source version, its build script
#                 and the compilers, so a changed script or package rebuilds
#
# ccache hashes each compiler's input, flags and version, so a cached result
# is only ever the one the compiler would give; nothing is reused across a
# change. W2H_CCACHE=0 builds without it.

w2h_cache="${W2H_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/word2html}"

if [[ "${W2H_CCACHE:-1}" != 0 ]] && command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-$w2h_cache/ccache}"
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
  # Paths inside the clone are hashed relative to it, and the working
  # folder is left out of the hash, so a fresh clone elsewhere hits too.
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
  export CCACHE_NOHASHDIR=1
  # CMake takes these as the default launcher of a new build folder.
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
