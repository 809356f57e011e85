#!/usr/bin/env bash
# The MMRM's power through potencia against its closed form: 2 groups of 8
# patients, 5 visits at times 0 to 4, intercept sd 1, slope sd 0.4 (no
# correlation), error sd 1, no dropout, slope difference 0.5, so a difference
# of 2 at the last visit. The closed form is the t test of the two last-visit
# means (df 14, noncentrality 2 / sqrt(2 Sigma_VV / 8), Sigma_VV = 1 + 0.4^2 4^2
# + 1), printed by bench's simensayo_mmrm_study where it was built. Prints
# the power of each df rule with its Monte Carlo standard error.
#
#   tools/mmrm_power.sh [BUILD_DIR] [REPLICATES]      (build, 2000)
set -euo pipefail
build=${1:-build}
replicates=${2:-2000}
out=$(mktemp -d "${TMPDIR:-/tmp}/mmrm_power.XXXXXX")
trap 'rm -rf "$out"' EXIT
if [ -x "$build/simensayo_mmrm_study" ]; then
  "$build/simensayo_mmrm_study" --potencia --replicas 1 --por-grupo 8 --efecto 2 --hilos 1 | grep '^forma cerrada'
fi
for rule in 1 2 3; do
  "$build/simensayo-lote" potencia --semilla 2026 --sin-datos "txtNumReplicas=$replicates" txtNumGrupos=2 \
    txtNumCasos=8 txtNumVisitas=5 'txtVisita(2)=2' 'txtVisita(3)=3' 'txtVisita(4)=4' 'txtSdv(0)=1' \
    'txtSdv(2)=0,4' 'txtCov(2)=0' txtSdvError=1 txtAbanonosGenerales=0 'txtEffectSize(1)=0,5' \
    'optAnalisis(2)=1' "optGradosLibertad($rule)=1" "txtResultados=$out/r.csv" |
    awk '/^Análisis: / {sub(/.*grados de libertad: /, ""); name = $0}
         /^potencia / {p = $2} /^error estándar Monte Carlo/ {se = $NF}
         END {printf "MMRM, %-44s %s (MC SE %s)\n", name, p, se}'
done
