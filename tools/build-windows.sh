#!/usr/bin/env bash
# Cross-compiles the batch command for 64-bit Windows with Debian's mingw-w64
# (the POSIX-threads g++, statically linked: the .exe runs on a bare
# Windows 10 or later) into build-windows/, and packs
# build-windows/simensayo-lote-VERSION-windows-x64.zip with the .exe, the
# README and the manual page as text (CR LF). The windows (Qt) stay Linux's.
# The manual comes from the Linux build's tables (build/, as ./test.sh or
# tools/setup.sh configure it).
#   tools/build-windows.sh [CMAKE_ARGUMENT ...]
set -euo pipefail
cd "$(dirname "$0")/.."
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  { echo "build-windows: x86_64-w64-mingw32-g++-posix is missing (tools/setup.sh --tests)" >&2; exit 2; }

jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 8)) && jobs=8
cmake -S cmake/windows -B build-windows -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build build-windows -j "$jobs"

version=$(sed -n 's/^project(SimEnsayo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=simensayo-lote-$version-windows-x64
stage=build-windows/$name
rm -rf "$stage" "build-windows/$name.zip"
mkdir -p "$stage"
cp build-windows/simensayo-lote.exe "$stage/"
crlf() { sed 's/\r$//; s/$/\r/'; }
crlf <README.md >"$stage/README.txt"
if [ ! -f build/man/simensayo-lote.1 ]; then
  [ -f build/CMakeCache.txt ] || { echo "build-windows: no Linux build for the manual (tools/setup.sh)" >&2; exit 2; }
  cmake --build build --target simensayo_reference_files >/dev/null
fi
# The manual page as plain text, 80 columns, without the terminal's marks.
GROFF_NO_SGR=1 groff -k -man -Tutf8 -rLL=78n build/man/simensayo-lote.1 2>/dev/null | col -bx | crlf >"$stage/simensayo-lote.txt"
[ -s "$stage/simensayo-lote.txt" ] || { echo "build-windows: the manual did not render (groff)" >&2; exit 1; }
(cd build-windows && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "build-windows: build-windows/simensayo-lote.exe and build-windows/$name.zip"
