#!/usr/bin/env bash
# The bash completion made by the build: orders, options, each order's
# controls (array elements escaped for the shell) and option values.
#   completion_test.sh COMPLETION_FILE
set -euo pipefail
# shellcheck disable=SC1090
source "$1"
failed=0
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
expect "optAnalisis(1)= optAnalisis(2)= optAnalisis(3)= " potencia "'optAn"
expect "optGradosLibertad(1)= optGradosLibertad(2)= optGradosLibertad(3)= " resumen-potencia "'optGr"
expect "" modelo-general "'optAn"
expect "txtVisita\\(1\\)= " modelo-general 'txtVisita\(1'
expect "txtVisita(1)= " modelo-general "'txtVisita(1"
expect "csv texto " modelo-general --formato ''
expect "punto " tamano-muestral --lectura ''
expect "txtPath= " scripts txtPat
expect "" carga-viral txtPath
exit "$failed"
