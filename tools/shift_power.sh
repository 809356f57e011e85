#!/usr/bin/env bash
# A pure shift of the mean must not change a design's power: the same study
# (2,000 replicates of 2 groups x 30 patients x 6 visits, slope difference
# 0.1, no dropout) with the general mean at 8,34 and at 1000000, same seed.
# Prints each power with its Monte Carlo standard error and their difference.
#
#   tools/shift_power.sh [LOTE] [REPLICATES]
set -euo pipefail
lote=${1:-build/simensayo-lote}
replicates=${2:-2000}
out=$(mktemp -d "${TMPDIR:-/tmp}/shift_power.XXXXXX")
trap 'rm -rf "$out"' EXIT

power() {  # mean
  "$lote" potencia --semilla 5 --sin-datos "txtNumReplicas=$replicates" txtNumGrupos=2 txtNumCasos=30 \
    txtNumVisitas=6 txtSdvError=0,5 'txtSdv(0)=1' 'txtSdv(2)=0,1' 'txtEffectSize(1)=0,1' \
    txtAbanonosGenerales=0 "Mu=$1" "txtResultados=$out/r.csv" | awk '/^potencia / {print $2; exit}'
}
a=$(power 8,34)
b=$(power 1000000)
awk -v a="$a" -v b="$b" -v n="$replicates" 'BEGIN {
  printf "Mu=8,34:    power %.4f (MC SE %.4f)\n", a, sqrt(a * (1 - a) / n)
  printf "Mu=1000000: power %.4f (MC SE %.4f)\n", b, sqrt(b * (1 - b) / n)
  printf "difference  %.4f\n", b - a
}'
