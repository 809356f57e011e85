#!/usr/bin/env bash
# The type I error of every analysis and df rule, measured by potencia: 2
# groups, 5 visits at times 0 to 4, intercept sd 1, slope sd 0.4 (no
# correlation), error sd 1, no treatment effect, level 0.05; n patients per
# group (5, 8, 30) with no dropout, 5 % or 20 % monotone dropout a visit
# (19 % or 59 % gone by the last visit, completely at random). Prints a Markdown
# table: the rejection rate in % with Wilson's 95 % interval, over the fits
# counted, and the share of replicates whose fit made no estimate.
#
#   tools/type_one_error.sh [BUILD_DIR] [REPLICATES] [SEED]   (build, 20000, 2027)
#
# DROPOUTS (default "0 5 20") lists the rates a visit to measure; ANALYSES
# the analyses, each "MODEL RULE ROBUST" (optAnalisis, optGradosLibertad,
# chkRobusto; default every model and rule, then the MMRM's robust standard
# errors under the classical and Satterthwaite rules).
set -euo pipefail
build=${1:-build}
replicates=${2:-20000}
seed=${3:-2027}
out=$(mktemp -d "${TMPDIR:-/tmp}/type_one_error.XXXXXX")
trap 'rm -rf "$out"' EXIT
echo "| analysis | df rule | n | dropout | rejected % (95 % CI) | no estimate % |"
echo "|---|---|---|---|---|---|"
analyses=${ANALYSES:-"1 1 0,1 2 0,1 3 0,2 1 0,2 2 0,2 3 0,2 1 1,2 2 1"}
IFS=, read -ra choices <<< "$analyses"
for choice in "${choices[@]}"; do
  read -r model rule robust <<< "$choice"
  label=$([ "$robust" = 1 ] && echo " (robust)" || true)
  for n in 5 8 30; do
    for dropout in ${DROPOUTS:-0 5 20}; do
      "$build/simensayo-lote" potencia --semilla "$seed" --decimal . --sin-datos "txtNumReplicas=$replicates" \
        chkEfectosIndependientes=1 txtNumGrupos=2 "txtNumCasos=$n" txtNumVisitas=5 'txtVisita(2)=2' \
        'txtVisita(3)=3' 'txtVisita(4)=4' 'txtSdv(0)=1' 'txtSdv(2)=0,4' 'txtCov(2)=0' txtSdvError=1 \
        'txtEffectSize(0)=0' 'txtEffectSize(1)=0' "txtAbanonosGenerales=$dropout" chkAbandonoDefinitivo=1 \
        "optAnalisis($model)=1" "optGradosLibertad($rule)=1" "chkRobusto=$robust" "txtResultados=$out/r.csv" \
        --resumen-csv "$out/s.csv" > /dev/null 2>&1
      awk -F, -v n="$n" -v d="$dropout" -v label="$label" '{ sub(/\r$/, "") } NR == 2 {
          printf "| %s | %s%s | %d | %s | %.2f (%.2f-%.2f) | %.1f |\n", $15, $16, label, n, d ? d " % a visit" : "none",
                 100 * $5, 100 * $7, 100 * $8, 100 * $4 / $2 }' "$out/s.csv"
    done
  done
done
