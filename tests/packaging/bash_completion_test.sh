#!/usr/bin/env bash
# Completes halvorix-split command lines with the bash completion and compares the candidates.
# Usage: bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
source "$1"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir parts
touch shop.sql LEGACY.SQL notes.txt old.sql.gz

failures=0
# expect "WORDS" "CANDIDATES": the last word is the one completed.
expect() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _halvorix_split
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
  if [ "$got" != "$2" ]; then
    echo "FAIL: «$1» completes to «$got», expected «$2»"
    failures=$((failures + 1))
  fi
}

expect "halvorix-split --ma" "--max-size"
expect "halvorix-split -" "--gzip --help --max-size --name --output --quiet --strict --version -V -h -o -q -s -z"
expect "halvorix-split -o " "parts"
expect "halvorix-split --max-size 5" "512K"
expect "halvorix-split " "LEGACY.SQL old.sql.gz parts shop.sql"  # dumps and directories, not notes.txt
expect "halvorix-split -q n" "notes.txt"              # any file when no dump matches
expect "halvorix-split --version " ""

[ $failures -eq 0 ] && echo "bash completion: all cases complete as expected"
exit $failures
