#!/usr/bin/env zsh
# Completes halvorix-split command lines with the zsh completion, in an interactive zsh on a
# pseudo-terminal, and compares the candidates the completion offers.
# Usage: zsh_completion_test.zsh COMPLETION_DIRECTORY
zmodload zsh/zpty || exit 2
compdir=${1:A}
dir=$(mktemp -d)
trap 'rm -rf $dir' EXIT
cd $dir
mkdir parts 'My Dumps' 'My Parts'
touch shop.sql LEGACY.SQL notes.txt old.sql.gz 'My Dumps/big shop.sql'

# What the interactive zsh loads: the completion from compdir, and a compadd that prints each set
# of candidates, «(unsorted)» when they are shown in the order given, between two NUL bytes.
cat >setup.zsh <<'SETUP'
PROMPT= RPROMPT=
fpath=($1 $fpath)
autoload -Uz compinit && compinit -u -D
bindkey '^M' undefined
bindkey '^J' undefined
bindkey '^I' complete-word
marker() { echo -E - $'\0' }
compprefuncs=(marker)
comppostfuncs=(marker exit)
compadd() {
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return $?; fi
  typeset -a hits
  builtin compadd -A hits "$@"
  (( $#hits == 0 )) && return 1
  local order=
  local options=" ${@[1,(i)--]} "
  [[ $options == *' -V '* || $options == *' nosort '* ]] && order=' (unsorted)'
  print -r -- "${(j:|:)hits}$order"
}
SETUP

# complete LINE: the candidate sets the completion offers for LINE, one a line, without repeats.
complete_line() {
  zpty z zsh -f -i
  zpty -w z "source ${(q)dir}/setup.zsh ${(q)compdir}; print RE\"\"ADY"
  zpty -r z out "*READY*" || return 1
  zpty -w -n z "$1"$'\t'
  zpty -r z out $'*\0*\0*' || return 1
  zpty -d z
  out=${${out#*$'\0'}%$'\0'*}
  print -r -- ${(F)${(u)${(f)${out//$'\r'/}}}}
}

integer failures=0
expect() {
  local got=$(complete_line $1)
  if [[ $got != $2 ]]; then
    print -r -- "FAIL: «$1» completes to «${got//$'\n'/ / }», expected «${2//$'\n'/ / }»"
    (( failures++ ))
  fi
}

expect 'halvorix-split --max-si' '--max-size'
expect 'halvorix-split --max-sq' '--max-sql-size'
# A path with blanks is one candidate, however the blank was typed.
expect 'halvorix-split -o My\ D' 'My\ Dumps'
expect "halvorix-split -o 'My D" 'My Dumps'
expect 'halvorix-split My\ Dumps/' 'big\ shop.sql'
# Sizes in size order.
expect 'halvorix-split -s ' '64K|512K|1M|2M|16M|1G (unsorted)'

(( failures == 0 )) && print "zsh completion: all cases complete as expected"
exit $failures
