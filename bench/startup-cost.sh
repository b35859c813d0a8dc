#!/usr/bin/env bash
# The fixed cost of a run: `halvorix-split --version`, and a split of a two-statement dump into an
# emptied folder, each run --runs times; prints milliseconds a run (wall and CPU, children's
# rusage) for the build and, with --ref, for another build's halvorix-split beside it, the two
# alternating in rounds so that a busy machine weighs on both alike. What the libraries loaded at
# start cost shows in --version; the split adds what every run does (the target folder, the
# readme, the sync at the end).
#
#   bench/startup-cost.sh [--runs 200] [--rounds 3] [--build DIR] [--ref PATH] [--dir DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=200 rounds=3 build=$root/build-bench ref= dir=$root/bench-out
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --ref) ref=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
mkdir -p "$dir"
dump=$dir/startup.sql
printf 'CREATE TABLE t (a int);\nINSERT INTO t VALUES (1),(2);\n' > "$dump"

# Prints wall and CPU milliseconds a run of "$@" over $runs runs.
perRun() {
  local start end cpu
  start=$(date +%s%N)
  cpu=$( (
    for ((i = 0; i < runs; i++)); do "$@" > /dev/null; done
    times
  ) | tail -n 1)
  end=$(date +%s%N)
  echo "$cpu" | awk -v ns=$((end - start)) -v n="$runs" '
    function s(t) { split(t, p, "m"); return p[1] * 60 + p[2] }
    { printf "%8.2f %8.2f", ns / 1e6 / n, (s($1) + s($2)) * 1000 / n }'
}

printf '%-8s %-10s %8s %8s\n' build command "wall ms" "cpu ms"
for ((r = 0; r < rounds; r++)); do
  for b in new ${ref:+ref}; do
    bin=$split
    [ "$b" = ref ] && bin=$ref
    printf '%-8s %-10s %s\n' "$b" --version "$(perRun "$bin" --version)"
    printf '%-8s %-10s %s\n' "$b" split "$(perRun sh -c 'rm -rf "$1" && "$0" -q -o "$1" -s 100000 "$2"' "$bin" "$dir/startup-out" "$dump")"
  done
done
rm -rf "$dir/startup-out" "$dump"
