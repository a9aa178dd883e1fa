# shellcheck shell=bash disable=SC2154
# Shared by scripts/windows/build-deps.sh (MinGW libraries) and
# scripts/static-deps.sh (native static libzip); sourced, not run.
# Installs Debian packages, adds deb-src entries, and builds libraries from
# Debian's own source packages (apt-get source) into a prefix, each library
# cached by a stamp file.
#
# The building functions read, from the caller:
#   w2h_deps        work folder (src/, build/, stamps/, logs/)
#   w2h_prefix      install prefix
#   w2h_jobs        parallel build jobs
#   w2h_key         stamp key: the scripts' hash and the compiler version
#   w2h_cmake_args  array of CMake arguments for every library
# and w2h_build_all NAME... calls the caller's build_NAME functions.

w2h_log() { printf '== %s\n' "$*" >&2; }
w2h_die() { printf 'error: %s\n' "$*" >&2; exit 1; }

w2h_as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

w2h_apt_updated=0
w2h_apt_update() {
  if [[ $w2h_apt_updated == 0 ]]; then
    w2h_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
    w2h_apt_updated=1
  fi
}

w2h_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  w2h_log "installing ${missing[*]}"
  w2h_apt_update
  w2h_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
}

# apt-get source needs deb-src entries. They are added for the same mirror
# and suites as the machine's own Debian entries, in the same format
# (deb822 .sources or one-line .list). Security suites are left out: the
# mirror here does not serve their source files, and the base suite has
# every package this needs.
w2h_ensure_deb_src() {
  if [[ -n "$(apt-cache showsrc pugixml 2>/dev/null | head -1)" ]]; then return 0; fi
  local d=/etc/apt/sources.list.d
  local found
  found=$(grep -l '^Types:.*\bdeb\b' "$d"/*.sources 2>/dev/null | head -1 || true)
  if [[ -n "$found" ]]; then
    # Each stanza of plain deb entries, security suites dropped.
    awk -v RS= '
      {
        n = split($0, lines, "\n"); plain = 0; off = 0; out = ""
        for (i = 1; i <= n; i++) {
          line = lines[i]
          if (line ~ /^#/) continue
          if (line ~ /^Types:/) {
            m = split(substr(line, 7), t, " ")
            for (j = 1; j <= m; j++) if (t[j] == "deb") plain = 1
            line = "Types: deb-src"
          } else if (line ~ /^Enabled: *no/) {
            off = 1
          } else if (line ~ /^URIs:.*security/) {
            off = 1
          } else if (line ~ /^Suites:/) {
            m = split(substr(line, 8), t, " "); suites = ""
            for (j = 1; j <= m; j++) if (t[j] !~ /security/) suites = suites " " t[j]
            if (suites == "") off = 1
            line = "Suites:" suites
          }
          out = out line "\n"
        }
        if (plain && !off) printf "%s\n", out
      }' "$found" | w2h_as_root tee "$d/debian-src.sources" >/dev/null
    w2h_log "added $d/debian-src.sources (from $found)"
  elif grep -qE '^deb ' /etc/apt/sources.list 2>/dev/null; then
    grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' |
      w2h_as_root tee "$d/debian-src.list" >/dev/null
    w2h_log "added $d/debian-src.list (from /etc/apt/sources.list)"
  else
    w2h_die "no Debian apt sources found to add deb-src entries for"
  fi
  w2h_apt_updated=0
  w2h_apt_update
  [[ -n "$(apt-cache showsrc pugixml 2>/dev/null | head -1)" ]] || w2h_die "deb-src entries added but apt-cache showsrc finds nothing"
}

# The source version apt-get source would fetch now.
w2h_source_version() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1
}

w2h_is_built() {  # NAME VERSION
  [[ -f "$w2h_deps/stamps/$1" && "$(cat "$w2h_deps/stamps/$1")" == "$2 $w2h_key" ]]
}

w2h_stamp() { echo "$2 $w2h_key" >"$w2h_deps/stamps/$1"; }

# w2h_fetch NAME: unpacks Debian's patched source into src/NAME/, prints its folder.
w2h_fetch() {
  local dir="$w2h_deps/src/$1"
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && apt-get source -q "$1") >"$w2h_deps/logs/$1-source.log" 2>&1 ||
    { tail -20 "$w2h_deps/logs/$1-source.log" >&2; w2h_die "apt-get source $1 failed"; }
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -1
}

# w2h_cmake_build NAME SOURCE_DIR [--target T] CMAKE_ARGS...: configure,
# build and, unless one target is named, install; static libraries only.
w2h_cmake_build() {
  local name=$1 src=$2 log="$w2h_deps/logs/$1-build.log" target=()
  shift 2
  [[ "${1:-}" == --target ]] && { target=(--target "$2"); shift 2; }
  rm -rf "$w2h_deps/build/$name"
  {
    cmake -S "$src" -B "$w2h_deps/build/$name" \
      ${w2h_cmake_args[@]+"${w2h_cmake_args[@]}"} \
      -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$w2h_prefix" \
      -DCMAKE_PREFIX_PATH="$w2h_prefix" \
      -DBUILD_SHARED_LIBS=OFF \
      "$@" &&
      cmake --build "$w2h_deps/build/$name" -j"$w2h_jobs" "${target[@]}" &&
      if ((${#target[@]} == 0)); then cmake --install "$w2h_deps/build/$name"; fi
  } >"$log" 2>&1 || { tail -40 "$log" >&2; w2h_die "building $name failed (log: $log)"; }
}

# w2h_build_libzip CMAKE_ARGS...: libzip with zlib alone. Its encryption
# (OpenSSL and the like), bzip2, lzma and zstd are never used by the
# converter, and loading them is what makes Debian's shared libzip slow to
# start. ENABLE_ZSTD is unknown before libzip 1.8 and ignored there.
w2h_build_libzip() {
  local src cfg
  src=$(w2h_fetch libzip)
  w2h_cmake_build libzip "$src" \
    -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF \
    "$@"
  # libzip's CMake package leaves out its zlib dependency (its own comment:
  # "only needed for static library"), so a static libzip::zip would name
  # an undefined ZLIB::ZLIB. Add the lookup.
  cfg="$w2h_prefix/lib/cmake/libzip/libzip-config.cmake"
  grep -q 'find_dependency(ZLIB)' "$cfg" ||
    sed -i 's|^include("${CMAKE_CURRENT_LIST_DIR}/libzip-targets.cmake")|include(CMakeFindDependencyMacro)\nfind_dependency(ZLIB)\n&|' "$cfg"
  grep -q '^find_dependency(ZLIB)' "$cfg" || w2h_die "could not add the zlib dependency to $cfg"
}

# w2h_build_all NAME...: runs build_NAME for each library whose stamp does
# not match its current source version and w2h_key.
w2h_build_all() {
  local name version t
  mkdir -p "$w2h_deps"/{src,build,stamps,logs} "$w2h_prefix"
  for name in "$@"; do
    version=$(w2h_source_version "$name")
    [[ -n "$version" ]] || w2h_die "no source package $name"
    if w2h_is_built "$name" "$version"; then
      w2h_log "$name $version: already built"
      continue
    fi
    # libzip links zlib: a new zlib means a new libzip.
    [[ $name == zlib ]] && rm -f "$w2h_deps/stamps/libzip"
    w2h_log "$name $version: building"
    t=$SECONDS
    "build_$name"
    w2h_stamp "$name" "$version"
    w2h_log "$name: $((SECONDS - t)) s"
  done
}
