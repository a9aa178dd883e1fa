#!/usr/bin/env bash
# Makes the Windows release: dist/word2html-VERSION-win64.zip with
# word2html.exe (the window), docx2html.exe (the command line) and a short
# read-me in Chinese and English, from a clean Release cross-build against
# the static Qt and libraries of build-deps.sh (built first if missing).
#
#   scripts/windows/package.sh [OUT_DIR]
#
# Reproducible: the programs are linked without a time stamp and stripped,
# every entry has the same fixed time (SOURCE_DATE_EPOCH, else the last
# commit's time) and fixed attributes, entries are sorted; so the same
# sources give the same zip.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

out_dir="${1:-$w2h_root/dist}"
build="${W2H_PACKAGE_BUILD_DIR:-$w2h_root/build/win-release}"
qt_prefix="$w2h_deps/qt"

"$w2h_root/scripts/windows/build-deps.sh"

t0=$SECONDS
mkdir -p "$build"
log="$build/package.log"
{
  cmake -S "$w2h_root" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$w2h_toolchain" \
    -DCMAKE_PREFIX_PATH="$w2h_prefix;$qt_prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON \
    -DWORD2HTML_GUI=ON -DWORD2HTML_TESTS=OFF &&
    cmake --build "$build" -j"$w2h_jobs" --target word2html docx2html
} >"$log" 2>&1 || { tail -40 "$log" >&2; w2h_die "release build failed (log: $log)"; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ -n "$version" ]] || w2h_die "no project version in $build/CMakeCache.txt"
name="word2html-$version-win64"
stage="$build/stage/$name"
rm -rf "$build/stage"
mkdir -p "$stage" "$out_dir"
for exe in src/word2html.exe cli/docx2html.exe; do
  # strip writes the time into the PE header unless SOURCE_DATE_EPOCH is set;
  # 0, as the linker left it.
  SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o "$stage/$(basename "$exe")" "$build/$exe"
done
# Notepad reads it: UTF-8 with a byte order mark, CR LF line ends.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$w2h_root/scripts/windows/README-package.txt"
} >"$stage/README.txt"

epoch="${SOURCE_DATE_EPOCH:-$(git -C "$w2h_root" log -1 --format=%ct 2>/dev/null || echo 315532800)}"
zip="$out_dir/$name.zip"
python3 - "$build/stage" "$name" "$zip" "$epoch" <<'EOF'
import os, sys, time, zipfile
root, name, out, epoch = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
# Zip times are local times without a zone; UTC is written, and the format
# starts at 1980.
stamp = max(time.gmtime(epoch)[:6], (1980, 1, 1, 0, 0, 0))
entries = sorted(os.listdir(os.path.join(root, name)))
tmp = out + ".tmp"
with zipfile.ZipFile(tmp, "w") as z:
    for folder in [name + "/"]:
        info = zipfile.ZipInfo(folder, stamp)
        info.create_system = 0
        info.external_attr = 0x10  # MS-DOS directory
        z.writestr(info, b"")
    for e in entries:
        info = zipfile.ZipInfo(f"{name}/{e}", stamp)
        info.create_system = 0
        info.external_attr = 0x20  # MS-DOS archive bit, as Windows writes it
        info.compress_type = zipfile.ZIP_DEFLATED
        with open(os.path.join(root, name, e), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
os.replace(tmp, out)
EOF
w2h_log "wrote $zip ($(stat -c %s "$zip") bytes) in $((SECONDS - t0)) s"
sha256sum "$zip" | sed 's|  .*/|  |'
