#!/usr/bin/env bash
# Builds the Debian package from a finished build (cpack -G DEB, into a
# temporary folder) and checks it: its files are exactly those of
# packaging/package_files.txt, its control names the packages Qt loads at run
# time, its manual pages read without a warning, and its desktop entry and
# AppStream file are valid where the validators are installed.
#   tools/check_package.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=$(mktemp -d "${TMPDIR:-/tmp}/check_package.XXXXXX")
trap 'rm -rf "$out"' EXIT

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log" >&2
  echo "check_package: cpack failed" >&2
  exit 1
fi
debs=("$out"/simensayo_*.deb)
[ -f "${debs[0]}" ] || { echo "check_package: no package was made" >&2; exit 1; }
deb=${debs[0]}
failed=0

if ! diff -u packaging/package_files.txt <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort); then
  echo "check_package: the package's files are not those of packaging/package_files.txt" >&2
  failed=1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for p in qt6-qpa-plugins qt6-translations-l10n libqt6widgets6 libqt6svg6; do
  case ", $depends," in
    *", $p"[\ ,]*) ;;
    *) echo "check_package: Depends lacks $p: $depends" >&2; failed=1 ;;
  esac
done

dpkg-deb -x "$deb" "$out/root"
if command -v man >/dev/null; then
  for page in "$out"/root/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    if [ -n "$warnings" ]; then
      echo "check_package: ${page##*/}: $warnings" >&2
      failed=1
    fi
  done
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$out"/root/usr/share/applications/simensayo.desktop || failed=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$out"/root/usr/share/metainfo/*.metainfo.xml >/dev/null || failed=1
fi
if command -v lintian >/dev/null; then
  # Debian's own check of a package: no error and no warning.
  if ! lintian --fail-on error,warning "$deb" >"$out/lintian.log" 2>&1; then
    grep -v '^running with root privileges' "$out/lintian.log" >&2 || true
    echo "check_package: lintian finds faults in ${deb##*/}" >&2
    failed=1
  fi
fi
# The programs in the package are the build's, stripped.
"$out/root/usr/bin/simensayo-lote" --version | grep -q '^simensayo-lote ' || failed=1

if ((failed)); then
  echo "check_package: the package ${deb##*/} has faults" >&2
  exit 1
fi
echo "check_package: ${deb##*/} ($(du -k "$deb" | cut -f1) KiB) has the expected $(wc -l <packaging/package_files.txt) files"
