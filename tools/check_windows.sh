#!/usr/bin/env bash
# The Windows build of the batch command (tools/build-windows.sh) under
# wine64 against the Linux build: every seeded scenario of
# tools/compare_seeded.sh --quick byte for byte; power studies and curves of
# every analysis and df rule, whose data files and designs must carry the
# same bytes and whose fits agree to 1e-9; Ctrl-C and a file in use; then
# the R package's tests against the .exe.
#   tools/check_windows.sh [LINUX_LOTE]     (after ./test.sh's build and tools/build-windows.sh)
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
linux=$(realpath "${1:-build/simensayo-lote}")
wine=$repo/tools/wine-lote.sh
[ -x "$linux" ] || { echo "check_windows: '$linux' is not an executable" >&2; exit 2; }
[ -f build-windows/simensayo-lote.exe ] || { echo "check_windows: no build-windows/simensayo-lote.exe (tools/build-windows.sh)" >&2; exit 2; }
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$repo/build-windows/wineprefix}
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# One wine server for every run, gone at the end.
"$wineserver" -p 2>/dev/null
trap '"$wineserver" -k 2>/dev/null; rm -rf "$work"' EXIT
work=$(mktemp -d "${TMPDIR:-/tmp}/check_windows.XXXXXX")
# A new wine prefix is made (and said so on stderr) before the first run,
# with the regional settings a Linux run takes without a locale: a decimal
# comma and a point between thousands.
"$wine" --version >/dev/null 2>&1 || { echo "check_windows: the .exe does not run under wine" >&2; exit 1; }
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
for setting in "sDecimal ," "sThousand ."; do
  set -- $setting
  LC_ALL=C.UTF-8 "$wine64" reg add 'HKCU\Control Panel\International' /v "$1" /d "$2" /f >/dev/null 2>&1
done
set --

failed=0
fail() { echo "FAILED  $*" >&2; failed=1; }
pass() { echo "passed  $*"; }

echo "check_windows: the seeded scenarios, byte for byte"
tools/compare_seeded.sh --quick "$linux" "$wine" | grep -v '^same ' || true
[ "${PIPESTATUS[0]}" = 0 ] && pass "compare_seeded --quick" || fail "compare_seeded --quick"

# Two CSV files of numbers: the same lines and fields, numbers within 1e-9
# (relative, 1e-9 absolute near 0), every other field the same text.
close_csv() {
  awk -F, 'NR == FNR { a[FNR] = $0; n = FNR; next }
    { if (!(FNR in a)) { print "a line more: " FNR; bad = 1; exit }
      k = split(a[FNR], x, ","); if (k != NF) { print "line " FNR ": fields"; bad = 1; exit }
      for (i = 1; i <= NF; i++) {
        if (x[i] == $i) continue
        if (x[i] ~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/ && $i ~ /^-?[0-9.]+([eE][-+]?[0-9]+)?$/) {
          d = x[i] - $i; if (d < 0) d = -d
          m = (x[i] < 0 ? -x[i] : x[i]); if (m < 1) m = 1
          if (d <= 1e-9 * m) continue
        }
        print "line " FNR ", field " i ": " x[i] " and " $i; bad = 1; exit
      } }
    END { if (!bad && FNR != n) { print "lines: " n " and " FNR; bad = 1 } exit bad }' "$1" "$2"
}

# name | words (word-split; no spaces inside a word)
studies=(
  "slopes classical|potencia --semilla 3 --decimal , txtNumReplicas=40 txtNumGrupos=2 txtNumCasos=20 txtNumVisitas=5 txtAbanonosGenerales=15 --resumen-csv resumen.csv"
  "slopes satterthwaite|potencia --semilla 5 --decimal . txtNumReplicas=30 txtNumGrupos=3 txtNumCasos=12 optGradosLibertad(2)=1 chkAbandonoDefinitivo=1 txtAbanonosGenerales=20"
  "slopes kenward-roger|potencia --semilla 7 --decimal , txtNumReplicas=30 txtNumGrupos=2 txtNumCasos=10 optGradosLibertad(3)=1 --formato csv txtBaseDatos=datos.csv"
  "mmrm kenward-roger|potencia --semilla 9 --decimal , txtNumReplicas=30 txtNumGrupos=2 txtNumCasos=15 txtNumVisitas=4 optAnalisis(2)=1 optGradosLibertad(3)=1 txtAbanonosGenerales=10"
  "mmrm by the value|potencia --semilla 11 --decimal , txtNumReplicas=20 txtNumGrupos=2 txtNumCasos=15 optAnalisis(2)=1 optMecanismo(3)=1 chkAbandonoDefinitivo=1 txtAbanonosGenerales=20 txtEfectoAbandono=0,5"
  "shard|potencia --semilla 13 --decimal , txtNumReplicas=20 --replicas 5-12 txtNumCasos=10 --sin-datos"
  "curve|tamano-muestral --semilla 5 --decimal , txtNumGrupos=2 txtNumVisitas=4 txtNumReplicas=40 txtAbanonosGenerales=0 txtTamanos=10;30 txtEffectSize(1)=0,8 --resumen-csv resumen.csv"
  "curve mmrm|tamano-muestral --semilla 6 --decimal . txtNumGrupos=3 txtNumVisitas=3 txtNumReplicas=30 optAnalisis(2)=1 txtTamanos=8;20"
  "names in UTF-8|potencia --semilla 17 --decimal , txtNumReplicas=4 txtNumCasos=6 txtBaseDatos=ñandú_€.txt txtResultados=résultats.csv --resumen-csv=resumen_ü.csv"
  "point reading|potencia --semilla 15 --lectura punto txtNumReplicas=10 txtNumCasos=12 Mu=9.5 txtSdvError=1.5e0"
)
echo "check_windows: power studies and curves (fits within 1e-9)"
n=0
for s in "${studies[@]}"; do
  IFS='|' read -r name args <<<"$s"
  n=$((n + 1))
  for side in linux windows; do
    mkdir -p "$work/$n/$side"
    bin=$linux
    [ $side = windows ] && bin=$wine
    # shellcheck disable=SC2086
    (cd "$work/$n/$side" && "$bin" $args >../$side.out 2>../$side.err </dev/null)
    echo $? >"$work/$n/$side.status"
  done
  d=$work/$n why=
  cmp -s "$d/linux.status" "$d/windows.status" || why="exit status"
  [ -z "$why" ] && ! cmp -s "$d/linux.out" "$d/windows.out" && why="stdout"
  [ -z "$why" ] && ! cmp -s "$d/linux.err" "$d/windows.err" && why="stderr"
  [ -z "$why" ] && [ "$(ls "$d/linux")" != "$(ls "$d/windows")" ] && why="file names"
  for f in "$d"/linux/*; do
    [ -z "$why" ] && [ -e "$f" ] || break
    base=${f##*/} other=$d/windows/${f##*/}
    case $base in
      # The data files carry the same bytes; the results, summaries and
      # curves carry fits, which agree to 1e-9.
      datos*.csv) cmp -s "$f" "$other" || why="$base" ;;
      *.csv) close_csv "$f" "$other" >"$d/why" || why="$base: $(cat "$d/why")" ;;
      # The first line names the build's revision.
      *.diseno) cmp -s <(tail -n +2 "$f") <(tail -n +2 "$other") || why="$base" ;;
      *) cmp -s "$f" "$other" || why="$base" ;;
    esac
  done
  if [ -z "$why" ]; then pass "$name (exit $(cat "$d/linux.status"))"; else fail "$name: $why"; fi
done

echo "check_windows: resumen-potencia of the Windows build's shards"
(cd "$work/1/linux" && "$linux" resumen-potencia Potencia.csv >"$work/sum.linux" 2>&1)
(cd "$work/1/windows" && "$wine" resumen-potencia Potencia.csv >"$work/sum.windows" 2>&1)
cmp -s "$work/sum.linux" "$work/sum.windows" && pass "resumen-potencia" || fail "resumen-potencia"

echo "check_windows: a design written aside and put in place"
(cd "$work/1/windows" && "$wine" potencia --semilla 4 --decimal , txtNumReplicas=5 txtNumCasos=8 >/dev/null 2>&1)
if grep -q "^--semilla=4" "$work/1/windows/Potencia.csv.diseno" && ! ls "$work/1/windows" | grep -q '\.tmp$'; then
  pass "the design beside the results replaced, nothing left aside"
else
  fail "the design beside the results: $(ls "$work/1/windows")"
fi

echo "check_windows: Ctrl-C and a file in use"
mkdir -p "$work/stop" && cd "$work/stop"
long=(potencia --semilla 1 --sin-datos txtNumReplicas=1000000 txtNumCasos=50 txtNumGrupos=2)
"$wine" "${long[@]}" >out 2>err &
runner=$!
for _ in $(seq 100); do [ -s Potencia.csv ] && break; sleep 0.1; done
# A second run on the same file is refused, and touches neither file.
before=$(md5sum Potencia.csv.diseno)
"$wine" potencia --semilla 2 --sin-datos txtNumReplicas=5 >out2 2>err2
status=$?
if [ $status = 1 ] && grep -q "en uso por otra simulación" err2 && [ "$(md5sum Potencia.csv.diseno)" = "$before" ]; then
  pass "a file in use (exit 1)"
else
  fail "a file in use: exit $status, $(cat err2)"
fi
# Ctrl-C (wine hands SIGINT to the console handler) stops the study at a
# whole row, exit 130.
exe=$(pgrep -f "^$repo/build-windows/simensayo-lote.exe potencia --semilla 1 " | head -n 1)
if [ -n "$exe" ]; then kill -INT "$exe"; else kill "$runner"; fi
wait "$runner"
status=$?
last=$(tail -c 2 Potencia.csv | od -An -c | tr -d ' ')
if [ $status = 130 ] && grep -q "ejecución interrumpida (SIGINT)" err && [ "$last" = '\r\n' ]; then
  pass "Ctrl-C (exit 130, $(($(wc -l <Potencia.csv) - 1)) rows kept)"
else
  fail "Ctrl-C: exit $status, file ends '$last'"
fi
cd "$repo"

echo "check_windows: the R package against the .exe"
if tools/check_r_package.sh "$wine" >"$work/r.log" 2>&1; then pass "R package"; else cat "$work/r.log"; fail "R package"; fi

((failed)) && { echo "check_windows: some checks failed" >&2; exit 1; }
echo "check_windows: the Windows build agrees with the Linux build"
