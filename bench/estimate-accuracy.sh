#!/usr/bin/env bash
# How near the estimate of halvorix-split --dry-run (and the window's line) comes to what a split
# writes: for gen_dump's shapes A, B and C and halvorix-gendump's pg_dump-like dump, at a few
# maxima, plain and gzip, the estimated part count beside the real one and their ratio.
#
#   bench/estimate-accuracy.sh [BUILD] [--mib 64] [--sizes '65536 2097152 4194304']
#
# BUILD is a build directory (default: build). The yardsticks are ../shared/perf beside the
# checkout, or beside the main checkout of this worktree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build mib=64 sizes="65536 2097152 4194304"
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    *) build=$(realpath "$1"); shift ;;
  esac
done
perf=$root/../shared/perf
if [ ! -d "$perf" ]; then
  common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir)
  perf=$(dirname "$common")/../shared/perf
fi
split=$build/src/cli/halvorix-split
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/gen_dump" "$perf/gen_dump.c"
for shape in A B C; do "$work/gen_dump" -s $shape -m "$mib" -o "$work/$shape.sql"; done
"$build/bench/halvorix-gendump" --size "${mib}M" --postgresql -o "$work/pg.sql"
gzip -k -6 "$work/A.sql"
printf '%-8s %9s %5s %9s %9s %7s\n' dump max mode estimate actual ratio
for dump in A.sql B.sql C.sql pg.sql A.sql.gz; do
  for size in $sizes; do
    for mode in plain gzip; do
      args=(-q -s "$size" -o "$work/out")
      [ $mode = gzip ] && args+=(-z)
      estimate=$("$split" "${args[@]}" --dry-run "$work/$dump" | sed -n 's/^would write about \([0-9]*\) part.*/\1/p')
      "$split" "${args[@]}" "$work/$dump"
      actual=$(find "$work/out" -name '*_[0-9]*.sql*' | wc -l)
      rm -rf "$work/out"
      printf '%-8s %9s %5s %9s %9s %7s\n' "$dump" "$size" $mode "$estimate" "$actual" \
        "$(awk -v e="$estimate" -v a="$actual" 'BEGIN { printf "%.3f", e / a }')"
    done
  done
done
