#!/usr/bin/env bash
# Builds a static Qt 5 for 64-bit Windows from Debian's qtbase source package
# (apt-get source), with MinGW-w64, into the machine's cache (win-deps/qt,
# see ../cache.sh). Only what the
# application and its tests use: QtCore, QtGui (PNG, no OpenGL), QtWidgets,
# QtTest, the windows platform plugin and the support libraries it links,
# and the host tools moc, rcc and uic. Not built: network, sql, xml, D-Bus,
# concurrent, printsupport, OpenGL, the other plugins, examples and tests.
#
# Debian's +dfsg source has no src/3rdparty/iaccessible2 or wintab, so the
# accessibility bridge (screen readers) and tablet events are configured out.
#
# Cached like the libraries in build-deps.sh: a stamp holding the source
# version and a hash of this script, ../debian-source.sh and the compiler
# version; a later run with the same stamp does nothing.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

w2h_install_packages g++-mingw-w64-x86-64-posix g++ make perl dpkg-dev xz-utils
w2h_ensure_deb_src
w2h_lock_deps

cxx=x86_64-w64-mingw32-g++-posix
w2h_key="$(cat "$0" "$w2h_root/scripts/debian-source.sh" | sha256sum | cut -c1-16) $("$cxx" -dumpfullversion) $(g++ -dumpfullversion)"
qt_prefix="$w2h_deps/qt"
pkg=qtbase-opensource-src
mkdir -p "$w2h_deps"/{src,build,stamps,logs}

version=$(w2h_source_version "$pkg")
[[ -n "$version" ]] || w2h_die "no source package $pkg"
if w2h_is_built qtbase "$version" && [[ -x "$qt_prefix/bin/moc" ]]; then
  w2h_log "Qt (qtbase $version): already built"
  exit 0
fi

t0=$SECONDS
log="$w2h_deps/logs/qtbase-build.log"
build="$w2h_deps/build/qtbase"
w2h_log "Qt (qtbase $version): building, log in $log"
src=$(w2h_fetch "$pkg")
rm -rf "$build" "$qt_prefix" "$w2h_deps/stamps/qtbase"
mkdir -p "$build/cross"

# win32-g++ calls $(CROSS_COMPILE)g++ and friends. Debian's unsuffixed
# x86_64-w64-mingw32-g++ is an alternative that may point at the win32
# threads compiler; the rest of the Windows build uses the posix one, and one
# C++ runtime must serve both, so the names are pinned here.
for tool in gcc g++; do ln -s "/usr/bin/x86_64-w64-mingw32-$tool-posix" "$build/cross/x86_64-w64-mingw32-$tool"; done
for tool in ar ranlib windres strip objcopy nm objdump; do ln -s "/usr/bin/x86_64-w64-mingw32-$tool" "$build/cross/x86_64-w64-mingw32-$tool"; done

qt_make() { make -j"$w2h_jobs" "$@" >>"$log" 2>&1 || { tail -40 "$log" >&2; w2h_die "Qt: make $* failed (log: $log)"; }; }

tc=$SECONDS
(
  cd "$build"
  # configure builds qmake with make: in parallel too.
  MAKEFLAGS=-j"$w2h_jobs" "$src/configure" -xplatform win32-g++ -device-option CROSS_COMPILE="$build/cross/x86_64-w64-mingw32-" \
    -prefix "$qt_prefix" -opensource -confirm-license -release -static -static-runtime \
    -nomake examples -nomake tests -no-pch \
    -no-opengl -no-vulkan -no-dbus -no-icu -no-ssl -no-openssl -no-zstd -no-direct2d \
    -no-feature-sql -no-feature-accessibility -no-feature-tabletevent \
    -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-pcre -qt-harfbuzz -no-fontconfig
) >"$log" 2>&1 || { tail -60 "$log" >&2; w2h_die "Qt: configure failed (log: $log)"; }
grep -q 'Qt is now configured' "$log" || { tail -40 "$log" >&2; w2h_die "Qt: configure did not finish (log: $log)"; }
w2h_log "Qt: configured in $((SECONDS - tc)) s"
# src/'s Makefile alone; each module's is made when it is first built.
(cd "$build/src" && "$build/bin/qmake" -o Makefile "$src/src/src.pro") >>"$log" 2>&1 ||
  { tail -20 "$log" >&2; w2h_die "Qt: qmake src.pro failed (log: $log)"; }

# The libraries and their dependencies (bundled pcre2, libpng, harfbuzz,
# freetype; moc, rcc, uic, tracegen for the host) through src/'s own targets.
tm=$SECONDS
qt_make -C "$build/src" sub-widgets sub-testlib sub-platformsupport sub-winmain
# Of the plugins only the windows platform plugin: Makefiles for the plugin
# tree, then that one folder.
qt_make -C "$build/src" sub-plugins-qmake_all
qt_make -C "$build/src/plugins/platforms/windows"
w2h_log "Qt: compiled in $((SECONDS - tm)) s"

# Install what was built: each folder's own install target, so nothing else
# gets built on the way; qmake and mkspecs, which Qt's CMake files check for.
# The tools last: installing them links them again, and a newer moc would
# make every module run moc and compile again.
for d in 3rdparty/pcre2 3rdparty/libpng 3rdparty/harfbuzz-ng 3rdparty/freetype \
  corelib gui widgets testlib winmain platformheaders platformsupport plugins/platforms/windows \
  tools/moc tools/rcc tools/uic tools/tracegen; do
  [[ -f "$build/src/$d/Makefile" ]] || w2h_die "Qt: no Makefile in src/$d"
  qt_make -C "$build/src/$d" install
done
qt_make -C "$build/src" sub-zlib-install_subtargets
qt_make -C "$build" sub-qmake-qmake-aux-pro-install_subtargets
qt_make -C "$build" install_mkspecs

for f in bin/moc bin/rcc bin/uic bin/qmake lib/libQt5Core.a lib/libQt5Gui.a lib/libQt5Widgets.a lib/libQt5Test.a \
  plugins/platforms/libqwindows.a lib/cmake/Qt5Gui/Qt5Gui_QWindowsIntegrationPlugin.cmake; do
  [[ -e "$qt_prefix/$f" ]] || w2h_die "Qt: $qt_prefix/$f missing after install (log: $log)"
done
w2h_stamp qtbase "$version"
# The source and objects are no longer needed; the cache is the prefix.
rm -rf "$build" "$(dirname "$src")"
w2h_log "Qt (qtbase $version): ready in $qt_prefix ($((SECONDS - t0)) s)"
