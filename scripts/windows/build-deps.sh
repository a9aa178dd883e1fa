#!/usr/bin/env bash
# Builds the converter's libraries for 64-bit Windows from Debian's own source
# packages (apt-get source): zlib, libzip (zlib only: no bzip2, lzma or
# crypto backends), pugixml and GoogleTest, as static libraries installed in
# build-win-deps/prefix. CLI11 is header-only: Debian's headers and CMake
# files are copied in.
#
# Each library has a stamp file; a later run skips it while the stamp matches
# this script, the toolchain file, the compiler and the source version.
# Delete build-win-deps to start over.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

w2h_install_packages "${w2h_packages[@]}"
w2h_ensure_deb_src

mkdir -p "$w2h_deps"/{src,build,stamps,logs} "$w2h_prefix"
cxx=x86_64-w64-mingw32-g++-posix
key="$(cat "$0" "$w2h_toolchain" | sha256sum | cut -c1-16) $("$cxx" -dumpfullversion)"

# The source version apt-get source would fetch now.
source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}

is_built() {  # NAME VERSION
  [[ -f "$w2h_deps/stamps/$1" && "$(cat "$w2h_deps/stamps/$1")" == "$2 $key" ]]
}

# fetch NAME: unpacks Debian's patched source into src/NAME/, prints its folder.
fetch() {
  local dir="$w2h_deps/src/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -q "$1") >"$w2h_deps/logs/$1-source.log" 2>&1 ||
    { tail -20 "$w2h_deps/logs/$1-source.log" >&2; w2h_die "apt-get source $1 failed"; }
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# cmake_build NAME SOURCE_DIR [--target T] CMAKE_ARGS...: configure, build
# and, unless one target is named, install.
cmake_build() {
  local name=$1 src=$2 log="$w2h_deps/logs/$1-build.log" target=()
  shift 2
  [[ "${1:-}" == --target ]] && { target=(--target "$2"); shift 2; }
  rm -rf "$w2h_deps/build/$name"
  {
    cmake -S "$src" -B "$w2h_deps/build/$name" \
      -DCMAKE_TOOLCHAIN_FILE="$w2h_toolchain" \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$w2h_prefix" \
      -DCMAKE_PREFIX_PATH="$w2h_prefix" \
      -DBUILD_SHARED_LIBS=OFF \
      "$@" &&
      cmake --build "$w2h_deps/build/$name" -j"$w2h_jobs" "${target[@]}" &&
      if ((${#target[@]} == 0)); then cmake --install "$w2h_deps/build/$name"; fi
  } >"$log" 2>&1 || { tail -40 "$log" >&2; w2h_die "building $name failed (log: $log)"; }
}

stamp() { echo "$2 $key" >"$w2h_deps/stamps/$1"; }

build_zlib() {
  local src
  src=$(fetch zlib)
  # zlib's CMake always builds the DLL as well, whose resource file Debian's
  # source leaves out; build and install the static library alone, under
  # the usual name so that FindZLIB and -lz both find it.
  cmake_build zlib "$src" --target zlibstatic
  mkdir -p "$w2h_prefix/lib" "$w2h_prefix/include"
  cp "$w2h_deps/build/zlib/libzlibstatic.a" "$w2h_prefix/lib/libz.a"
  cp "$src/zlib.h" "$w2h_deps/build/zlib/zconf.h" "$w2h_prefix/include/"
}

build_libzip() {
  local src cfg
  src=$(fetch libzip)
  cmake_build libzip "$src" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    -DZLIB_LIBRARY="$w2h_prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$w2h_prefix/include"
  # libzip's CMake package leaves out its zlib dependency (its own comment:
  # "only needed for static library"), so a static libzip::zip would name
  # an undefined ZLIB::ZLIB. Add the lookup.
  cfg="$w2h_prefix/lib/cmake/libzip/libzip-config.cmake"
  grep -q 'find_dependency(ZLIB)' "$cfg" ||
    sed -i 's|^include("${CMAKE_CURRENT_LIST_DIR}/libzip-targets.cmake")|include(CMakeFindDependencyMacro)\nfind_dependency(ZLIB)\n&|' "$cfg"
  grep -q '^find_dependency(ZLIB)' "$cfg" || w2h_die "could not add the zlib dependency to $cfg"
}

build_pugixml() {
  local src
  src=$(fetch pugixml)
  cmake_build pugixml "$src" -DPUGIXML_BUILD_TESTS=OFF
}

build_googletest() {
  local src
  src=$(fetch googletest)
  cmake_build googletest "$src" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
}

copy_cli11() {
  rm -rf "$w2h_prefix/include/CLI" "$w2h_prefix/share/cmake/CLI11"
  mkdir -p "$w2h_prefix/include" "$w2h_prefix/share/cmake"
  cp -r /usr/include/CLI "$w2h_prefix/include/CLI"
  # Its CMake files find the headers relative to themselves.
  cp -r /usr/share/cmake/CLI11 "$w2h_prefix/share/cmake/CLI11"
}

t0=$SECONDS
for name in zlib libzip pugixml googletest; do
  version=$(source_version "$name")
  [[ -n "$version" ]] || w2h_die "no source package $name"
  if is_built "$name" "$version"; then
    w2h_log "$name $version: already built"
    continue
  fi
  # libzip links zlib: a new zlib means a new libzip.
  [[ $name == zlib ]] && rm -f "$w2h_deps/stamps/libzip"
  w2h_log "$name $version: building"
  t=$SECONDS
  "build_$name"
  stamp "$name" "$version"
  w2h_log "$name: $((SECONDS - t)) s"
done

cli11=$(dpkg-query -W -f='${Version}' libcli11-dev)
if is_built cli11 "$cli11"; then
  w2h_log "CLI11 $cli11: already copied"
else
  copy_cli11
  stamp cli11 "$cli11"
  w2h_log "CLI11 $cli11: headers copied"
fi
w2h_log "dependencies ready in $w2h_prefix ($((SECONDS - t0)) s)"
