#!/usr/bin/env bash
# Builds the R package r/simensayo and checks it (R CMD check --no-manual,
# its testthat tests included) against a batch command: build/simensayo-lote,
# or the program given (the Windows build through tools/wine-lote.sh, say).
# Fails on any error or warning of the check.
#   tools/check_r_package.sh [PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
programa=$(realpath "${1:-build/simensayo-lote}")
[ -x "$programa" ] || { echo "check_r_package: '$programa' is not an executable" >&2; exit 2; }
command -v R >/dev/null || { echo "check_r_package: R is not installed (tools/setup.sh --tests)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/check_r_package.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The check looks for the suggested packages in no repository: only the
# machine's own.
echo 'options(repos = character())' >"$work/Rprofile"
export R_PROFILE_USER="$work/Rprofile" R_LIBS_USER="$work/biblioteca" _R_CHECK_FORCE_SUGGESTS_=false
mkdir "$work/biblioteca"
(cd "$work" && R CMD build --no-manual "$OLDPWD/r/simensayo" >build.log 2>&1) || { cat "$work/build.log"; exit 1; }
status=0
(cd "$work" && SIMENSAYO_PROGRAMA="$programa" R CMD check --no-manual simensayo_*.tar.gz >check.log 2>&1) || status=$?
if ((status)) || grep -q "^\* .*\(WARNING\|ERROR\)$" "$work/check.log"; then
  cat "$work/check.log"
  for f in "$work"/simensayo.Rcheck/tests/*.Rout.fail; do [ -e "$f" ] && tail -40 "$f"; done
  echo "check_r_package: R CMD check failed against $programa" >&2
  exit 1
fi
grep -E "^\* checking tests|Running|Status" "$work/check.log" || true
echo "check_r_package: the R package passes against $programa"
