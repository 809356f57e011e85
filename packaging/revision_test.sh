#!/usr/bin/env bash
# The revision a build embeds: the same commit with the git program or
# without it (read from the repository's files, no mark of local changes),
# and none for a source outside git.
#   packaging/revision_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/revision_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
script=$source_dir/cmake/revision.cmake
revision() { sed -n 's/^#define SIMENSAYO_REVISION "\(.*\)"$/\1/p' "$1"; }

if command -v git >/dev/null && [ -e "$source_dir/.git" ]; then
  cmake -DSOURCE_DIR="$source_dir" -DOUTPUT="$work/with.h" -DVERSION=1.0 -P "$script"
  cmake -DSOURCE_DIR="$source_dir" -DOUTPUT="$work/without.h" -DVERSION=1.0 -DGIT= -P "$script"
  with=$(revision "$work/with.h")
  without=$(revision "$work/without.h")
  [ -n "$without" ] || { echo "revision_test: no revision read without git" >&2; exit 1; }
  [ "${with%+}" = "$without" ] || { echo "revision_test: '$with' with git, '$without' without" >&2; exit 1; }
fi
mkdir "$work/plain"
cmake -DSOURCE_DIR="$work/plain" -DOUTPUT="$work/plain.h" -DVERSION=1.0 -DGIT= -P "$script"
[ -z "$(revision "$work/plain.h")" ] || { echo "revision_test: a revision outside git" >&2; exit 1; }
grep -q '^#define SIMENSAYO_VERSION "1.0"$' "$work/plain.h"
echo "revision_test: passed"
