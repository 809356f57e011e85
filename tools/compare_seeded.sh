#!/usr/bin/env bash
# Runs a broad set of seeded scenarios of every batch order through two
# simensayo-lote binaries and compares, with cmp, every file each run leaves
# in its (fresh, empty) working folder, its stdout, its stderr and its exit
# status. Exits 0 when every scenario is the same for both, 1 otherwise.
#
#   tools/compare_seeded.sh [--quick] [--keep] [--without-warnings] OLD_LOTE NEW_LOTE
#
#   --quick  leaves out the 10 M-line scenarios
#   --keep   keeps the folders of the scenarios that differ (in $TMPDIR)
#   --without-warnings
#            leaves the lines "simensayo-lote: aviso: ..." out of both stderrs
#            before comparing them (against a build older than the warnings)
set -uo pipefail

quick=0 keep=0 nowarn=0
while (($#)); do
  case "$1" in
    --quick) quick=1; shift ;;
    --keep) keep=1; shift ;;
    --without-warnings) nowarn=1; shift ;;
    -*) echo "compare_seeded: unknown option '$1'" >&2; exit 2 ;;
    *) break ;;
  esac
done
if (($# != 2)); then
  echo "usage: tools/compare_seeded.sh [--quick] [--keep] [--without-warnings] OLD_LOTE NEW_LOTE" >&2
  exit 2
fi
old=$(realpath "$1") new=$(realpath "$2")
for b in "$old" "$new"; do
  [ -x "$b" ] || { echo "compare_seeded: '$b' is not an executable" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/compare_seeded.XXXXXX")
trap '((keep)) || rm -rf "$work"' EXIT

one=(taskset -c 0)
G="modelo-general --semilla 7"
V="carga-viral --semilla 7"

# name | cores (all or one) | arguments (word-split; no spaces inside an argument)
scenarios=(
  # General model, formula 1 (mixed with patient effects)
  "g1 defaults comma|all|$G --decimal ,"
  "g1 defaults point|all|$G --decimal ."
  "g1 one core|one|$G --decimal , txtNumReplicas=3 txtNumCasos=400 txtNumVisitas=6"
  "g1 blocks all cores|all|$G --decimal , txtNumReplicas=3 txtNumCasos=400 txtNumVisitas=6"
  "g1 dropout 0|all|$G --decimal , txtAbanonosGenerales=0 txtNumCasos=300"
  "g1 dropout 100|all|$G --decimal , txtAbanonosGenerales=100 txtNumCasos=300"
  "g1 dropout 2,5|all|$G --decimal , txtAbanonosGenerales=2,5 txtNumCasos=300"
  "g1 dropout 2.5 point|all|$G --decimal . txtAbanonosGenerales=2.5 txtNumCasos=300"
  "g1 tiny values|all|$G --decimal , Mu=0,00001 txtSdvError=0,00001 txtMediaError=0 txtSdv(0)=0 txtSdv(2)=0 txtMedia(0)=0 txtMedia(2)=0 txtEfectoMedioVisita(1)=0 txtEffectSize(0)=0 txtEffectSize(1)=0 txtEffectSize(2)=0 txtEffectSize(3)=0 txtEffectSize(4)=0"
  "g1 huge values|all|$G --decimal . Mu=50000000 txtSdvError=3000000 txtNumCasos=200"
  "g1 ten visits|all|$G --decimal , txtNumVisitas=10 txtNumCasos=250"
  "g1 one line|all|$G --decimal , txtNumReplicas=1 txtNumGrupos=1 txtNumCasos=1 txtNumVisitas=1"
  "g1 no replicates|all|$G --decimal , txtNumReplicas=0"
  "g1 unbalanced|all|$G --decimal , chkNumPac=0 txtNumGrupos=3 txtNumPacGrupo(0)=30 txtNumPacGrupo(1)=45 txtNumPacGrupo(2)=7 txtNumCasos=45"
  "g1 unbalanced too many patients|all|$G --decimal , chkNumPac=0 txtNumGrupos=2 txtNumPacGrupo(0)=30 txtNumPacGrupo(1)=45 txtNumCasos=40"
  "g1 covariances|all|$G --decimal , optTipusMatriu(1)=1 txtNumCasos=100"
  "g1 overflow mid-file|all|$G --decimal , txtSdvError=2E38 txtNumCasos=500"
  "g1 overflow mid-file one core|one|$G --decimal , txtSdvError=2E38 txtNumCasos=500"
  "g1 bad field at first use|all|$G --decimal , txtVisita(2)=1E400 txtNumCasos=500"
  "g1 bad field at first use one core|one|$G --decimal , txtVisita(2)=1E400 txtNumCasos=500"
  "g1 bad mean of the error|all|$G --decimal , txtMediaError=1E400"
  "g1 bad field never read|all|$G --decimal , txtVisita(8)=1E400 txtNumCasos=500"
  "g1 bad dropout|all|$G --decimal , txtAbanonosGenerales=1E400 txtNumCasos=500"
  "g1 too many visits|all|$G --decimal , txtNumVisitas=11 txtNumCasos=100"
  "g1 bad replicate count|all|$G --decimal , txtNumReplicas=1E400"
  # Formula 2 (mixed, generic draw)
  "g2 sdv|all|$G --decimal , chkVariacionPaciente=0 txtNumCasos=400"
  "g2 cv|all|$G --decimal . chkVariacionPaciente=0 chkCV=1 txtCV=7,5 txtNumCasos=400"
  "g2 bad sdv|all|$G --decimal , chkVariacionPaciente=0 txtSdvModel=1E400"
  "g2 one core|one|$G --decimal , chkVariacionPaciente=0 txtNumCasos=400 txtNumReplicas=4"
  # Formula 3 (no mixed terms)
  "g3 defaults|all|$G --decimal , chkModelMixte=0 txtNumCasos=400"
  "g3 one core|one|$G --decimal , chkModelMixte=0 txtNumCasos=400 txtNumReplicas=3"
  "g3 bad correlation|all|$G --decimal , chkModelMixte=0 txtCorrelacion(2)=1,5 txtNumCasos=300"
  "g3 unread bad correlation|all|$G --decimal , chkModelMixte=0 txtCorrelacion(7)=1E400 txtNumCasos=300"
  "g3 bad shift|all|$G --decimal , chkModelMixte=0 txtEffectSize(3)=1E400 txtNumCasos=300"
  "g3 unbalanced point|all|$G --decimal . chkModelMixte=0 chkNumPac=0 txtNumGrupos=2 txtNumPacGrupo(0)=30 txtNumPacGrupo(1)=45 txtNumCasos=45"
  # The simulator-interface window
  "form3 simulacion|all|simulacion --semilla 7 --decimal ,"
  "form3 simulacion point|all|simulacion --semilla 7 --decimal . txtNumCasos=300 chkModelMixte=0"
  "form3 scripts|all|scripts --semilla 7 --decimal ,"
  # Long output texts (builds before the output fields were mended print freed
  # memory here: compare only builds that have the correction)
  "form3 scripts long slopes|all|scripts --semilla 7 --decimal , txtVisita(1)=3 txtEffectSize(1)=1 txtNumGrupos=5"
  "form3 scripts point|all|scripts --semilla 7 --decimal . Mu=8.34 txtNumGrupos=3"
  # The viral load
  "cv defaults|all|$V --decimal ,"
  "cv point|all|$V --decimal . txtNumCasos=301 txtNumReplicas=7"
  "cv one core|one|$V --decimal , txtNumCasos=2000 txtNumReplicas=3"
  "cv blocks|all|$V --decimal , txtNumCasos=2000 txtNumReplicas=3"
  "cv 2 effects|all|$V --decimal , txtNumVariables=2"
  "cv 4 effects|all|$V --decimal , txtNumVariables=4 txtNumCasos=50"
  "cv 5 effects|all|$V --decimal , txtNumVariables=5 txtNumCasos=50"
  "cv covariances|all|$V --decimal , optTipusMatriu(2)=1 txtNumCasos=60"
  "cv huge|all|$V --decimal . txtFijaIntercept=50000000 txtNumCasos=60"
  "cv tiny|all|$V --decimal , txtFijaIntercept=0,00001 txtFijaTratamiento=0 txtFijaVisita=0 txtSdv(0)=0,00001 txtSdv(1)=0 txtSdv(2)=0 txtSdv(3)=0"
  "cv overflow mid-file|all|$V --decimal , txtSdv(0)=2E38 txtNumCasos=500"
  "cv bad intercept|all|$V --decimal , txtFijaIntercept=1E400"
  "cv one case|all|$V --decimal , txtNumCasos=1 txtNumReplicas=1"
  # The study options (only builds that have them)
  "study own patients|all|$G --decimal , chkEfectosIndependientes=1 txtNumReplicas=6 txtNumCasos=300"
  "study own patients one core|one|$G --decimal , chkEfectosIndependientes=1 txtNumReplicas=6 txtNumCasos=300"
  "study shard|all|$G --decimal , chkEfectosIndependientes=1 txtNumReplicas=6 txtNumCasos=300 --replicas 3-5"
  "study monotone dropout|all|$G --decimal , chkAbandonoDefinitivo=1 txtAbanonosGenerales=25 txtNumVisitas=10 txtNumCasos=300"
  "study csv|all|$G --decimal , --formato csv chkEfectosIndependientes=1 chkAbandonoDefinitivo=1 txtNumCasos=300"
  "study form3 own csv|all|simulacion --semilla 7 --decimal , --formato csv chkEfectosIndependientes=1"
  "study cv own shard|all|$V --decimal , chkEfectosIndependientes=1 txtNumReplicas=9 --replicas 2-7"
  "study cv csv|all|$V --decimal . --formato csv txtNumCasos=301"
  # Wrong words
  "usage|all|modelo-general --semilla x"
  "controls|all|modelo-general --controles txtNumCasos=3"
)
if ((!quick)); then
  scenarios+=(
    "bench general f1 10M|all|modelo-general --semilla 1 txtNumReplicas=10 txtNumCasos=20000 txtNumVisitas=10"
    "bench general f3 10M|all|modelo-general --semilla 1 txtNumReplicas=10 txtNumCasos=20000 txtNumVisitas=10 chkModelMixte=0"
    "bench viral 10M|all|carga-viral --semilla 1 txtNumCasos=2000 txtNumReplicas=500"
    "bench general f1 10M one core|one|modelo-general --semilla 1 txtNumReplicas=10 txtNumCasos=20000 txtNumVisitas=10"
  )
fi

run() {  # binary folder cores args...
  local bin=$1 dir=$2 cores=$3
  shift 3
  mkdir -p "$dir/files"
  local pin=()
  [ "$cores" = one ] && pin=("${one[@]}")
  (cd "$dir/files" && "${pin[@]}" "$bin" "$@" >"$dir/stdout" 2>"$dir/stderr" </dev/null)
  echo $? >"$dir/status"
  if ((nowarn)); then
    grep -v '^simensayo-lote: aviso: ' "$dir/stderr" >"$dir/stderr.kept" || true
    mv "$dir/stderr.kept" "$dir/stderr"
  fi
}

same() {  # folder folder
  local a=$1 b=$2 f
  for f in stdout stderr status; do cmp -s "$a/$f" "$b/$f" || { echo "$f"; return 1; }; done
  if [ "$(cd "$a/files" && ls -A)" != "$(cd "$b/files" && ls -A)" ]; then
    echo "file names"
    return 1
  fi
  for f in "$a"/files/*; do
    [ -e "$f" ] || continue
    cmp -s "$f" "$b/files/${f##*/}" || { echo "file ${f##*/}"; return 1; }
  done
}

failed=0 n=0
for s in "${scenarios[@]}"; do
  IFS='|' read -r name cores args <<<"$s"
  n=$((n + 1))
  d="$work/$n"
  # shellcheck disable=SC2086
  run "$old" "$d/old" "$cores" $args
  # shellcheck disable=SC2086
  run "$new" "$d/new" "$cores" $args
  if why=$(same "$d/old" "$d/new"); then
    printf 'same     %s (exit %s)\n' "$name" "$(cat "$d/old/status")"
    rm -rf "$d"
  else
    printf 'DIFFERS  %s: %s (kept in %s)\n' "$name" "$why" "$d"
    failed=1
    ((keep)) || rm -rf "$d"
  fi
done
((failed)) && echo "compare_seeded: some scenarios differ" || echo "compare_seeded: all $n scenarios the same"
exit "$failed"
