#!/usr/bin/env bash
# The trial by visits typed as a protocol states it, against the MMRM's
# closed form: 2 arms, weeks 0, 2, 4, 8, 12, 16; SD 10; compound symmetry
# 0,6; a difference of 5 at week 16; 15 % without week 16 in both arms at a
# constant hazard; the MMRM with Kenward-Roger's df.
#
#   tools/marginal_protocol_check.sh [--build DIR] [--replicas R] [--seed N] [--analysis K]
#
# Draws the sample-size curve of tamano-muestral --modelo marginal over
# 30, 40, 50, 60, 70, 80 and 90 patients a group with R replicates a size (default
# 4000) and the search between them, with optAnalisis(K) (default 2, the
# MMRM), and prints the curve's table with the closed form's power beside
# each size, the answer, and the closed form's smallest size with 80 %.
# Exit status 1 when the answer is more than 3 from the closed form's.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build replicas=4000 seed=2027 analysis=2
while (($#)); do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --replicas) replicas=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --analysis) analysis=$2; shift 2 ;;
    *) echo "tools/marginal_protocol_check.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
lote=$(realpath "$build/simensayo-lote")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

trial=(--modelo marginal txtNumVisitas=6 "txtVisita(1)=2" "txtVisita(2)=4" "txtVisita(3)=8" "txtVisita(4)=12"
       "txtVisita(5)=16" "txtMedias(1)=50; 50; 50; 50; 50; 50" "txtMedias(2)=50; 49; 48; 47; 46; 45"
       txtDesviaciones=10 "optCorrelacion(1)=1" txtCorrelaciones=0,6 "txtAbandonoFinal(1)=15"
       "txtAbandonoFinal(2)=15" "optPatronAbandono(1)=1" "optAnalisis($analysis)=1" "optGradosLibertad(3)=1")
start=$(date +%s.%N)
"$lote" tamano-muestral "${trial[@]}" --semilla "$seed" --decimal , txtNumReplicas="$replicas" \
  "txtTamanos=30; 40; 50; 60; 70; 80; 90" txtCurva=curva.csv 2>/dev/null | tee out.txt
end=$(date +%s.%N)
answer=$(sed -n 's/^Tamaño mínimo para una potencia de [0-9.,]*: \([0-9]*\) pacientes.*/\1/p' out.txt)
# The closed form's smallest size with 80 %: its power on a dense grid (the
# curve's closed form does not depend on the replicates).
"$lote" tamano-muestral "${trial[@]}" --semilla 1 --decimal , txtNumReplicas=1 \
  "txtTamanos=$(seq -s '; ' 40 100)" txtCurva=denso.csv >/dev/null 2>&1 || true
closed=$(awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "potencia_analitica") c = i; next }
                 $c + 0 >= 0.8 && !found { print $1; found = 1 }' denso.csv)
printf 'simulación (%s réplicas por tamaño): %s por grupo; forma cerrada: %s por grupo; %.0f s\n' \
  "$replicas" "${answer:-?}" "${closed:-?}" "$(echo "$end - $start" | bc)"
if [ -z "$answer" ] || [ -z "$closed" ]; then exit 1; fi
diff=$((answer - closed))
((diff <= 3 && diff >= -3))
