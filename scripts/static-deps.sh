#!/usr/bin/env bash
# Builds a static libzip for Linux from Debian's source package (apt-get
# source), with zlib alone: no encryption, bzip2, lzma or zstd. Debian's
# shared libzip loads OpenSSL and libbz2, and mapping them costs more CPU
# than converting a small document. Installed in build/static-deps/prefix
# (W2H_STATIC_DEPS_DIR overrides the folder), for
#   cmake -DWORD2HTML_STATIC=ON
# which also links Debian's libpugixml.a and libz.a (libpugixml-dev,
# zlib1g-dev) and the C++ runtime statically.
#
# A stamp skips the build while this script, debian-source.sh, the compiler
# and the source version are unchanged. Delete the folder to start over.
# shellcheck disable=SC2034  # the w2h_ variables are read by debian-source.sh
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source-path=SCRIPTDIR source=debian-source.sh
source "$here/debian-source.sh"

w2h_deps="${W2H_STATIC_DEPS_DIR:-$here/../build/static-deps}"
mkdir -p "$w2h_deps"
w2h_deps="$(cd "$w2h_deps" && pwd)"
w2h_prefix="$w2h_deps/prefix"
# The machines this runs on have 2 cores shared with other work.
w2h_jobs="${W2H_JOBS:-2}"
w2h_cmake_args=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)

w2h_install_packages cmake make g++ dpkg-dev xz-utils bzip2 zlib1g-dev libpugixml-dev
w2h_ensure_deb_src

cc="${CC:-cc}"  # libzip is C
w2h_key="$(cat "$0" "$here/debian-source.sh" | sha256sum | cut -c1-16) $("$cc" -dumpfullversion)"

build_libzip() { w2h_build_libzip; }

w2h_build_all libzip
w2h_log "static libzip ready in $w2h_prefix"
