#!/usr/bin/env bash
# Builds the converter's libraries for 64-bit Windows from Debian's own source
# packages (apt-get source): zlib, libzip (zlib only: no bzip2, lzma or
# crypto backends), libdeflate, pugixml and GoogleTest, as static libraries installed in
# the machine's cache (win-deps/prefix, see ../cache.sh). CLI11 is header-only: Debian's headers and CMake
# files are copied in.
#
# Each library has a stamp file; a later run skips it while the stamp matches
# this script, ../debian-source.sh (the shared building steps), the toolchain
# file, the compiler and the source version.
# Then Qt (build-qt.sh, cached the same way) unless --no-qt is given.
# One run builds at a time (a lock in the cache); delete
# ~/.cache/word2html/win-deps to start over.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

w2h_install_packages "${w2h_packages[@]}"
w2h_ensure_deb_src
w2h_lock_deps

cxx=x86_64-w64-mingw32-g++-posix
w2h_key="$(cat "$0" "$w2h_root/scripts/debian-source.sh" "$w2h_toolchain" | sha256sum | cut -c1-16) $("$cxx" -dumpfullversion)"
w2h_cmake_args=(-DCMAKE_TOOLCHAIN_FILE="$w2h_toolchain")

build_zlib() {
  local src
  src=$(w2h_fetch zlib)
  # zlib's CMake always builds the DLL as well, whose resource file Debian's
  # source leaves out; build and install the static library alone, under
  # the usual name so that FindZLIB and -lz both find it.
  w2h_cmake_build zlib "$src" --target zlibstatic
  mkdir -p "$w2h_prefix/lib" "$w2h_prefix/include"
  cp "$w2h_deps/build/zlib/libzlibstatic.a" "$w2h_prefix/lib/libz.a"
  cp "$src/zlib.h" "$w2h_deps/build/zlib/zconf.h" "$w2h_prefix/include/"
}

build_libzip() {
  w2h_build_libzip -DZLIB_LIBRARY="$w2h_prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$w2h_prefix/include"
}

# libdeflate 1.14 builds with its own Makefile (CMake came in 1.15); under
# MinGW it names the static library libdeflatestatic.lib, installed here
# as libdeflate.a for the linker's -ldeflate and find_library.
build_libdeflate() {
  local src log="$w2h_deps/logs/libdeflate-build.log"
  src=$(w2h_fetch libdeflate)
  make -C "$src" -j"$w2h_jobs" CC=x86_64-w64-mingw32-gcc-posix AR=x86_64-w64-mingw32-ar libdeflatestatic.lib \
    >"$log" 2>&1 || { tail -30 "$log" >&2; w2h_die "building libdeflate failed (log: $log)"; }
  mkdir -p "$w2h_prefix/lib" "$w2h_prefix/include"
  cp "$src/libdeflatestatic.lib" "$w2h_prefix/lib/libdeflate.a"
  cp "$src/libdeflate.h" "$w2h_prefix/include/"
}

build_pugixml() {
  local src
  src=$(w2h_fetch pugixml)
  w2h_cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF
}

build_googletest() {
  local src
  src=$(w2h_fetch googletest)
  w2h_cmake_build googletest "$src" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

copy_cli11() {
  rm -rf "$w2h_prefix/include/CLI" "$w2h_prefix/share/cmake/CLI11"
  mkdir -p "$w2h_prefix/include" "$w2h_prefix/share/cmake"
  cp -r /usr/include/CLI "$w2h_prefix/include/CLI"
  # Its CMake files find the headers relative to themselves.
  cp -r /usr/share/cmake/CLI11 "$w2h_prefix/share/cmake/CLI11"
}

t0=$SECONDS
w2h_build_all zlib libzip libdeflate pugixml googletest

cli11=$(dpkg-query -W -f='${Version}' libcli11-dev)
if w2h_is_built cli11 "$cli11"; then
  w2h_log "CLI11 $cli11: already copied"
else
  copy_cli11
  w2h_stamp cli11 "$cli11"
  w2h_log "CLI11 $cli11: headers copied"
fi
w2h_log "dependencies ready in $w2h_prefix ($((SECONDS - t0)) s)"

[[ "${1:-}" == --no-qt ]] || "$w2h_root/scripts/windows/build-qt.sh"
