#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, ASan, UBSan) and runs
# each one for SECONDS seconds (default 15), one job each, starting from its
# seed corpus in fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/;
# a crash, a hang (over 10 s for one input), a sanitizer report or an escaped
# exception is written to build-fuzz/findings/ and fails the script. With
# SIMENSAYO_WARNINGS_AS_ERRORS=ON in the environment (CI) the build treats
# warnings as errors.
#   tools/fuzz.sh [SECONDS] [TARGET ...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
((jobs > 8)) && jobs=8

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DSIMENSAYO_FUZZ=ON -DBUILD_TESTING=OFF -DSIMENSAYO_BENCHMARKS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSIMENSAYO_WARNINGS_AS_ERRORS="${SIMENSAYO_WARNINGS_AS_ERRORS:-OFF}" >/dev/null
cmake --build build-fuzz -j "$jobs" >/dev/null

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
fi
mkdir -p build-fuzz/findings
status=0
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t"
  echo "fuzz: $t for ${seconds}s"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "build-fuzz/fuzz_$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -len_control=0 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/findings/$t-" "build-fuzz/corpus/$t" "fuzz/corpus/$t" \
      >"build-fuzz/fuzz-$t.log" 2>&1; then
    echo "fuzz: $t found a failure (build-fuzz/fuzz-$t.log, build-fuzz/findings/):" >&2
    grep -E "ERROR|SUMMARY|finding|runtime error|what\(\)" "build-fuzz/fuzz-$t.log" | head -5 >&2
    status=1
  else
    grep -E "stat::number_of_executed_units" "build-fuzz/fuzz-$t.log" || true
  fi
done
exit $status
