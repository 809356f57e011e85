#!/usr/bin/env bash
# Checks that every C++ file of the repository is laid out as .clang-format
# says (clang-format, from Debian's clang-format package, which the test
# set-up installs). Lists the files that are not; exit 1 then.
#   tools/check_format.sh          check
#   tools/check_format.sh --fix    lay them out in place
set -uo pipefail
cd "$(dirname "$0")/.."
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is missing; as root run: apt-get install -y clang-format" >&2
  exit 2
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
  echo "check_format: ${#bad[@]} of ${#files[@]} files are not laid out as .clang-format says" \
    "(tools/check_format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files laid out as .clang-format says"
