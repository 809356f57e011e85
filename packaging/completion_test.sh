#!/usr/bin/env bash
# The bash completion made by the build: orders, options, each order's
# controls (array elements escaped for the shell) and option values. What a
# list holds (the data formats, the analyses, the df rules) is asked of the
# program itself, so that an entry added to a list is expected here too.
#   completion_test.sh COMPLETION_FILE SIMENSAYO_LOTE
set -euo pipefail
# shellcheck disable=SC1090
source "$1"
lote=$2
failed=0
# The words of --formato as the help lists them ("texto|csv"), sorted.
format_words=$("$lote" --help | sed -n 's/^  --formato \([^ ]*\).*/\1/p' | tr '|' '\n' | sort | tr '\n' ' ')
# An option group's controls of an order ("optAnalisis(1)= ..."), sorted.
group_controls() {
  local words
  words=$( (cd "${TMPDIR:-/tmp}" && "$lote" "$1" --controles) | grep -o "^$2([0-9]*)=" | sort | tr '\n' ' ')
  # None read is no list: the expectation cannot be met.
  [[ $words == "$2(1)= $2(2)= "* ]] || words="(no $2 controls in $1 --controles)"
  echo "$words"
}
complete_words() {  # the words typed so far, the last one being completed
  COMP_WORDS=(simensayo-lote "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _simensayo_lote 2>/dev/null
  if ((${#COMPREPLY[@]})); then printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "; fi
}
expect() {  # expected words -- typed words
  local want=$1
  shift
  local got
  got=$(complete_words "$@")
  if [ "$got" != "$want" ]; then
    echo "completion of '$*': got '$got', want '$want'" >&2
    failed=1
  fi
}
expect "potencia " pot
expect "modelo-general modelo-marginal " --semilla 7 mod
expect "--semilla --sin-datos " potencia --s
expect "--semilla " modelo-general --se
expect "txtNivel= " potencia txtNiv
expect "$(group_controls potencia optAnalisis)" potencia "'optAn"
expect "$(group_controls resumen-potencia optGradosLibertad)" resumen-potencia "'optGr"
expect "" modelo-general "'optAn"
expect "txtVisita\\(1\\)= " modelo-general 'txtVisita\(1'
expect "txtVisita(1)= " modelo-general "'txtVisita(1"
[[ $format_words == *"csv "*"texto "* ]] || { echo "--formato's words not in --help: '$format_words'" >&2; failed=1; }
expect "$format_words" modelo-general --formato ''
expect "punto " tamano-muestral --lectura ''
expect "txtDesviaciones= " potencia --modelo marginal txtDesv
expect "txtDesviaciones= " --modelo marginal tamano-muestral txtDesv
expect "" potencia txtDesv
expect "txtPath= " scripts txtPat
expect "" carga-viral txtPath
exit "$failed"
