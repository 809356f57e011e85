#!/usr/bin/env bash
# Runs the README's shell recipes as a newcomer pastes them after the build:
# the PATH line from the project's folder, then every ```sh block in order, in
# one temporary folder (a SLURM array script once per task of its array).
# Then checks what the README says of their results (the shards put together
# are the whole run) and that its table of the general model's controls names
# controls the program has, with their defaults and captions.
#   tools/check_readme.sh        (after ./test.sh, or tools/setup.sh and cmake --build build)
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/check_readme.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The ```sh blocks, each as "LINE<TAB>file"; the PATH line is the first.
awk -v dir="$work" '
  /^```sh$/ { n++; file = sprintf("%s/block%02d.sh", dir, n); start = NR + 1; printf "%d\t%s\n", start, file; inblock = 1; next }
  /^```/ && inblock { inblock = 0; close(file); next }
  inblock { print > file }
' README.md >"$work/blocks"
first=$(head -n 1 "$work/blocks" | cut -f2)
if ! grep -q '^export PATH=' "$first"; then
  echo "check_readme: the first shell recipe is not the PATH line" >&2
  exit 1
fi
# shellcheck disable=SC1090
source "$first"
command -v simensayo-lote >/dev/null || { echo "check_readme: the PATH line does not find simensayo-lote" >&2; exit 1; }

passed=0 failed=0
fail() { echo "FAILED  $*" >&2; failed=$((failed + 1)); }
pass() { echo "passed  $*"; passed=$((passed + 1)); }

cd "$work"
tail -n +2 "$work/blocks" | while IFS=$'\t' read -r line file; do echo "$line $file"; done >"$work/list"
while read -r line file; do
  if head -n 1 "$file" | grep -q '^#!' && array=$(grep -o '^#SBATCH --array=[0-9]*-[0-9]*' "$file"); then
    range=${array#*=}
    ok=1
    for ((task = ${range%-*}; task <= ${range#*-}; task++)); do
      SLURM_ARRAY_TASK_ID=$task bash -eo pipefail "$file" >"$file.out" 2>&1 || { ok=0; break; }
    done
  else
    ok=1
    bash -eo pipefail "$file" >"$file.out" 2>&1 || ok=0
  fi
  if ((ok)); then pass "README.md:$line"; else fail "README.md:$line: $(tail -n 3 "$file.out")"; fi
done <"$work/list" > >(tee "$work/results") 2>&1
wait
passed=$(grep -c '^passed' "$work/results" || true)
failed=$(grep -c '^FAILED' "$work/results" || true)

# The shards put together are exactly the whole run.
whole() {  # file words...
  local out=$1
  shift
  (mkdir -p whole && cd whole && simensayo-lote "$@" >/dev/null) && cp "whole/${out}" "whole-${out}"
}
if [ -f estudio.txt ] && whole estudio.txt modelo-general --semilla 2026 chkEfectosIndependientes=1 \
     txtNumReplicas=1000 txtBaseDatos=estudio.txt && cmp -s estudio.txt whole-estudio.txt; then
  pass "the GNU parallel shards are the whole run"
else
  fail "the GNU parallel shards are not the whole run"
fi
if [ -f estudio.csv ] && whole estudio.csv modelo-general --semilla 2026 --formato csv chkEfectosIndependientes=1 \
     txtNumReplicas=1000 txtBaseDatos=estudio.csv && cmp -s estudio.csv whole-estudio.csv; then
  pass "the SLURM shards are the whole run"
else
  fail "the SLURM shards are not the whole run"
fi
# The summary of the power shards is the whole study's, as potencia prints it
# (without the missing values it reports under it).
study=(potencia --semilla 2026 --sin-datos txtNumReplicas=200 txtNumGrupos=2 txtNumCasos=30 'txtEffectSize(1)=0,8')
if [ -f potencia-1.csv ] && [ -f potencia-2.csv ] &&
   (mkdir -p whole && cd whole && simensayo-lote "${study[@]}" >study.txt 2>/dev/null) &&
   simensayo-lote resumen-potencia potencia-1.csv potencia-2.csv >shards-summary.txt 2>/dev/null &&
   sed -n '/^Potencia del diseño/,$p' whole/study.txt | sed '/^$/,$d' | cmp -s - shards-summary.txt; then
  pass "the power shards' summary is the whole study's"
else
  fail "the power shards' summary is not the whole study's"
fi

# The controls table: every row that names one control names one of the
# window's, with its default and its caption.
# modelo-general's defaults (potencia ticks chkEfectosIndependientes), then
# the power study's own controls.
simensayo-lote modelo-general --controles >controls.txt 2>/dev/null
simensayo-lote potencia --controles 2>/dev/null | grep -E '^(txtNivel|txtResultados|chkRobusto)=' >>controls.txt
simensayo-lote potencia --help >help.txt
rows=0 bad=0
while IFS='|' read -r _ name caption _ default _; do
  name=$(echo "$name" | sed 's/^ *`//; s/` *$//')
  caption=$(echo "$caption" | sed 's/^ *//; s/ *$//')
  default=$(echo "$default" | sed 's/^ *//; s/ *$//')
  case $name in *'`'* | *' '* | *'('[a-z]')'* | control | ---*) continue ;; esac
  rows=$((rows + 1))
  if ! grep -qxF "$name=$default" controls.txt; then
    echo "check_readme: the table gives $name the default '$default'; the program: $(grep -F "$name=" controls.txt | head -n 1)" >&2
    bad=1
  fi
  if ! grep -F "  $name=" help.txt | grep -qF "$caption"; then
    echo "check_readme: the table gives $name the caption '$caption'; the program: $(grep -F "  $name=" help.txt)" >&2
    bad=1
  fi
done < <(sed -n "/^### The general model's controls/,/^## /p" "$repo/README.md" | grep '^| `')
if ((bad == 0 && rows > 20)); then
  pass "the controls table ($rows controls) says what the program has"
else
  fail "the controls table says what the program does not have"
fi

echo "check_readme: $passed passed, $failed failed"
((failed == 0))
