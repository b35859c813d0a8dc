#!/usr/bin/env bash
# Instructions of two builds of halvorix-split on the same dumps, counted by callgrind: the same
# count for the same binary and input whatever else the machine does, so that a change of the
# engine can be weighed on a busy machine where times are noise.
#
#   bench/instructions-ab.sh REFERENCE-SPLIT NEW-SPLIT DUMP... [-- SPLIT-OPTIONS]
#
# Each dump is split at -s 2MB (or the options given after --) into a fresh folder in $TMPDIR; a
# split that fails (a dump cut short, say) is counted all the same.
set -euo pipefail
ref=$1 new=$2
shift 2
dumps=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do dumps+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
options=("$@")
[ ${#options[@]} -eq 0 ] && options=(-s 2MB)
out="$(mktemp -d "${TMPDIR:-/tmp}/instructions-ab.XXXXXX")"
trap 'rm -rf "$out"' EXIT
count() {
  rm -rf "$out/parts"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" -q "$2" -o "$out/parts" \
    "${options[@]}" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' || true
}
printf '%-28s %15s %15s %9s\n' dump reference new 'new÷ref'
for dump in "${dumps[@]}"; do
  a=$(count "$ref" "$dump")
  b=$(count "$new" "$dump")
  printf '%-28s %15s %15s %9s\n' "$(basename "$dump")" "$a" "$b" \
    "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')"
done
