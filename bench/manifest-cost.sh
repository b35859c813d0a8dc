#!/usr/bin/env bash
# The cost of the run's bookkeeping per part (the manifest's line as each part closes, the checks of
# names in the target folder): two builds of halvorix-split side by side, alternating, on the same
# dump and maximum, each run into a fresh folder; prints the wall time of every run.
#
#   bench/manifest-cost.sh BEFORE AFTER DUMP SIZE [ROUNDS]
set -euo pipefail
[ $# -ge 4 ] || { sed -n '2,6p' "$0" >&2; exit 2; }
before=$1 after=$2 dump=$3 size=$4 rounds=${5:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in $(seq "$rounds"); do
  for which in before after; do
    bin=${!which}
    rm -rf "$out/parts"
    start=$(date +%s.%N)
    "$bin" -q -s "$size" -o "$out/parts" "$dump" 2>/dev/null || true
    end=$(date +%s.%N)
    echo "$which round $round: $(echo "$end - $start" | bc) s, $(ls "$out/parts" | wc -l) files"
  done
done
