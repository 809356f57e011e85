#!/usr/bin/env bash
# The sample-size search against its closed form, and the smoothness that
# common random numbers give the curve, on the balanced complete design of
# the slopes model: 2 groups, months 0, 1, 3, 6, 9, 12, slope sd 0,821,
# error sd 2,52, slope difference 0,5, classical df.
#
#   tools/power_curve_check.sh [--build DIR] [--replicas R] [--seeds N]
#
# For each of N seeds (default 5), with R replicates per size (default 1000):
#   - the size found by tamano-muestral on the window's grid against the
#     closed form's smallest size with 80 % power (it must be within 2);
#   - every size of the curve within 3 Monte Carlo SE of the closed form;
#   - the share of adjacent sizes of that curve (the grid and the sizes the
#     search added) whose power does not decrease;
#   - on a dense curve (10 to 100 patients per group in steps of 2), the
#     share of adjacent sizes whose power does not decrease, with common
#     random numbers (one curve) and with independent studies (each size
#     a curve of its own with a seed of its own).
# Exit status 1 when the found size or a size's power is out of bounds.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build replicas=1000 seeds=5
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --replicas) replicas=$2; shift 2 ;;
    --seeds) seeds=$2; shift 2 ;;
    *) echo "tools/power_curve_check.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
lote=$(realpath "$build/simensayo-lote")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

design=(txtNumGrupos=2 txtNumVisitas=6 txtAbanonosGenerales=0 "txtSdv(2)=0,821" "txtSdvError=2,52"
        "txtEffectSize(1)=0,5")
curve() { "$lote" tamano-muestral "${design[@]}" "$@" >/dev/null 2>&1; }
# size,power of a curve file's rows (one comparison: two groups)
column() { awk -F, -v c="$2" 'NR > 1 {print $1 "," $c}' "$1"; }

# The closed form's n: its power at every size from 2 to 200 (one replicate
# each, whose simulated power is not used).
all=$(seq -s ';' 2 200)
curve --semilla 1 txtNumReplicas=1 "txtTamanos=$all" txtCurva=closed.csv
closed_n=$(column closed.csv 8 | awk -F, '$2 >= 0.8 {print $1; exit}')
echo "closed form: smallest size with 80 % power: $closed_n patients per group"

dense=$(seq -s ';' 10 2 100)
status=0
printf '%6s %7s %9s %11s %12s %14s %14s\n' seed found within_3se max_dev_se monotone_grid monotone_crn monotone_indep
for ((s = 1; s <= seeds; s++)); do
  answer=$("$lote" tamano-muestral "${design[@]}" --semilla "$s" "txtNumReplicas=$replicas" txtCurva=grid.csv 2>/dev/null |
    grep '^Tamaño mínimo')
  found=$(sed -n 's/^Tamaño mínimo para una potencia de 0,8: \([0-9]*\) pacientes por grupo (.*/\1/p' <<<"$answer")
  within=$(awk -F, 'NR > 1 {d = ($4 - $8) / ($5 > 0 ? $5 : 1); if (d < 0) d = -d; if (d > m) m = d;
                              if (d <= 3) ok++; n++}
                    END {printf "%d/%d %.2f", ok, n, m}' grid.csv)
  curve --semilla "$s" "txtNumReplicas=$replicas" "txtTamanos=$dense" "txtPotenciaObjetivo=0,99" txtCurva=crn.csv
  rm -f indep.csv
  k=0
  for n in $(seq 10 2 100); do
    k=$((k + 1))
    curve --semilla $((1000 * s + k)) "txtNumReplicas=$replicas" "txtTamanos=$n" "txtPotenciaObjetivo=0,99" \
      txtCurva=one.csv
    column one.csv 4 >>indep.csv
  done
  share() { awk -F, 'NR > 1 {if ($2 >= prev) up++; pairs++} {prev = $2} END {printf "%d/%d", up, pairs}' "$1"; }
  grid=$(column grid.csv 4 | share /dev/stdin)
  # the dense sizes only (a search the target did not prevent adds odd ones)
  crn=$(column crn.csv 4 | awk -F, '$1 % 2 == 0' | share /dev/stdin)
  ind=$(share indep.csv)
  read -r counted maxdev <<<"$within"
  printf '%6d %7s %9s %11s %12s %14s %14s\n' "$s" "$found" "$counted" "$maxdev" "$grid" "$crn" "$ind"
  if [ -z "$found" ] || ((found < closed_n - 2 || found > closed_n + 2)); then status=1; fi
  [ "${counted%/*}" = "${counted#*/}" ] || status=1
done
exit $status
