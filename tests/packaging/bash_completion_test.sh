#!/usr/bin/env bash
# Completes halvorix-split command lines with the bash completion and compares the candidates.
# Usage: bash_completion_test.sh COMPLETION_FILE
set -uo pipefail
source "$1"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir parts "My Dumps" "My Parts"
touch shop.sql LEGACY.SQL notes.txt old.sql.gz "My Dumps/big shop.sql" "My Dumps/a*b.sql"

# Outside a completion bash's compopt does nothing; this one records what the completion asks.
compopt() { asked+=("$*"); }

failures=0
# complete "WORD|WORD|...": runs the completion on the words as bash hands them over (quotes and
# backslashes as typed); the last word is the one completed.
complete_words() {
  IFS="|" read -ra COMP_WORDS <<<"$1"
  [[ $1 == *"|" ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  asked=()
  _halvorix_split
}
check() {
  if [ "$2" != "$3" ]; then
    echo "FAIL: «$1» completes to «$2», expected «$3»"
    failures=$((failures + 1))
  fi
}
# expect "WORDS" "CANDIDATE|CANDIDATE|...": the candidates in any order.
expect() {
  complete_words "$1"
  check "$1" "$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd'|')" "$2"
}
# expect_in_order "WORDS" "CANDIDATE|...": as shown, in this order, unsorted.
expect_in_order() {
  complete_words "$1"
  check "$1" "$(printf '%s\n' "${COMPREPLY[@]}" | paste -sd'|')" "$2"
  check "$1 (compopt)" "${asked[*]}" "-o nosort"
}

expect "halvorix-split|--ma" "--max-size|--max-sql-size"
expect "halvorix-split|--max-sq" "--max-sql-size"
expect "halvorix-split|-" "--dialect|--dry-run|--for|--gzip|--gzip-level|--help|--max-size|--max-sql-size|--name|--output|--quiet|--strict|--version|-V|-h|-n|-o|-q|-s|-z"
expect "halvorix-split|-o|" "My Dumps|My Parts|parts"
expect "halvorix-split|--max-size|5" "512K"
expect "halvorix-split|--for|" "adminer|mysql|phpmyadmin|psql|query-tool"
expect "halvorix-split|--for|p" "phpmyadmin|psql"
expect "halvorix-split|--dialect|p" "postgresql"
expect "halvorix-split|" "LEGACY.SQL|My Dumps|My Parts|old.sql.gz|parts|shop.sql"  # dumps and folders
expect "halvorix-split|-q|n" "notes.txt"              # any file when no dump matches
expect "halvorix-split|--version|" ""
# A path with blanks is one candidate, however the blank was typed; a star is not a pattern.
expect "halvorix-split|-o|My\\ D" "My Dumps"
expect "halvorix-split|-o|\"My D" "My Dumps"
expect "halvorix-split|-o|'My " "My Dumps|My Parts"
expect "halvorix-split|My\\ Dumps/" "My Dumps/a*b.sql|My Dumps/big shop.sql"
expect "halvorix-split|My\\ Dumps/b" "My Dumps/big shop.sql"
expect "halvorix-split|My\\ Dumps/a\\*" "My Dumps/a*b.sql"
# Sizes in size order.
expect_in_order "halvorix-split|-s|" "64K|512K|1M|2M|16M|1G"
expect_in_order "halvorix-split|--max-size|1" "1M|16M|1G"

[ $failures -eq 0 ] && echo "bash completion: all cases complete as expected"
exit $failures
