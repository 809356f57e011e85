#!/usr/bin/env bash
# Installs what SimEnsayo needs on Debian 12 (as root, with apt-get; any other
# user is told the apt-get line to run), then configures and builds into
# build/. Used by start.sh (what building and running the window need) and,
# with --tests, by test.sh (the test, benchmark and fuzz tools too, and the
# programs the README's recipes call).
#   tools/setup.sh [--tests] [CMAKE_ARGUMENT ...]
set -euo pipefail
cd "$(dirname "$0")/.."

tests=0
if [ "${1:-}" = --tests ]; then
  tests=1
  shift
fi

# Building and running: the compiler, CMake, Qt with its SVG module and its
# own Spanish texts, Eigen; `file`, which CPack's Debian package needs to find
# the libraries the programs use.
packages=(build-essential cmake qt6-base-dev qt6-svg-dev qt6-translations-l10n libeigen3-dev
          fonts-dejavu-core file)
if ((tests)); then
  # The test suite and the benchmarks, the fuzz targets (clang's libFuzzer),
  # GNU parallel for the README's shard recipe, a validator of the menu
  # entry and lintian for the package's check, and clang-format for the
  # layout's check.
  packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev parallel desktop-file-utils clang-format lintian)
  # The R package's check: R and testthat. The Windows build of the batch
  # command: mingw-w64's g++ (POSIX threads), wine64 to run its checks, groff
  # for its manual as text.
  packages+=(r-base-core r-cran-testthat g++-mingw-w64-x86-64-posix wine64 groff-base)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    echo "setup: installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "setup: these packages are missing; as root run:" >&2
    echo "  apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

# Running needs only the window: start.sh builds it alone, with precompiled
# headers where ccache does not compile; `cmake --build build` (or test.sh)
# builds simensayo-lote, the manual pages and the rest.
if ((tests)); then
  options=(-DBUILD_TESTING=ON -DSIMENSAYO_BENCHMARKS=ON -DSIMENSAYO_PCH=OFF)
  targets=()
else
  options=(-DBUILD_TESTING=OFF -DSIMENSAYO_BENCHMARKS=OFF)
  # A first configuration only: a build folder the tests' build made keeps
  # its objects.
  if [ ! -f build/CMakeCache.txt ] && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then options+=(-DSIMENSAYO_PCH=ON); fi
  targets=(--target simensayo)
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release "${options[@]}" "$@" >/dev/null
cmake --build build -j "$jobs" "${targets[@]}"
