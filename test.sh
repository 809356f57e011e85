#!/usr/bin/env bash
# Sets up and builds SimEnsayo, then runs the whole test suite, checks the R
# package against the batch command, and builds and checks the batch command
# for Windows (tools/build-windows.sh, tools/check_windows.sh). Arguments go
# to the build's cmake (CI: -DSIMENSAYO_WARNINGS_AS_ERRORS=ON).
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh --tests "$@"
ctest --test-dir build --output-on-failure -j "$(nproc 2>/dev/null || echo 2)"
# The R package, checked against the batch command just built; the batch
# command for Windows, built and checked under wine against it.
tools/check_r_package.sh build/simensayo-lote
tools/build-windows.sh
tools/check_windows.sh build/simensayo-lote
