#!/usr/bin/env bash
# The reading of a dump, plain and gzip-compressed, by two builds side by side: this one and
# another (the one before a change of the input), each splitting the same gen_dump dump with
# -s 2MiB, in an order that alternates from round to round. Prints per input the median time of
# each build, the median over the rounds of this build's time over the other's, and the median CPU
# time (user) of each, which a shared machine's load disturbs less.
#
#   bench/input-throughput.sh --other DIR [--build DIR] [--mib 512] [--rounds 7] [--shape A]
#                             [--dir DIR] [--perf DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mib=512 rounds=7 shape=A other=""
build=$root/build dir=$root/bench-out perf=$root/../shared/perf
while [ $# -gt 0 ]; do
  case $1 in
    --other) other=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --shape) shape=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
[ -n "$other" ] || { sed -n '2,8p' "$0" >&2; exit 2; }

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
this=$split
[ -x "$other/src/cli/halvorix-split" ] || { echo "$other/src/cli/halvorix-split is missing" >&2; exit 1; }
that=$other/src/cli/halvorix-split
buildYardsticks "$perf" "$dir"
out=$dir/input-throughput-out
dump=$dir/shape$shape-${mib}MiB.sql
[ -f "$dump" ] || "$dir/bin/gen_dump" -s "$shape" -m "$mib" -o "$dump" > /dev/null 2>&1
[ -f "$dump.gz" ] || gzip -6 -c "$dump" > "$dump.gz"

printf '%-8s %10s %10s %12s %10s %10s\n' input this other "this÷other" "this CPU" "other CPU"
for input in "$dump" "$dump.gz"; do
  cat "$input" > /dev/null
  times=$dir/input-times-$([ "$input" = "$dump" ] && echo plain || echo gzip)
  : > "$times"
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 2; k++)); do
      if (((r + k) % 2 == 0)); then name=this cmd=$this; else name=other cmd=$that; fi
      rm -rf "$out" && mkdir -p "$out" && sync
      "$measure" "$dir/m" "$cmd" -q -o "$out" -s 2097152 "$input" > /dev/null
      echo "$r $name $(cat "$dir/m")" >> "$times"
    done
  done
  rm -rf "$out"
  t() { awk -v n="$1" '$2 == n {print $3}' "$times" | median; }
  u() { awk -v n="$1" '$2 == n {print $4}' "$times" | median; }
  ratio=$(awk '{w[$1" "$2]=$3} END{for (k in w) {split(k, a, " "); if (a[2] == "this") print w[k] / w[a[1]" other"]}}' \
    "$times" | median)
  printf '%-8s %9.3fs %9.3fs %12.3f %9.3fs %9.3fs\n' \
    "$([ "$input" = "$dump" ] && echo plain || echo gzip)" "$(t this)" "$(t other)" "$ratio" \
    "$(u this)" "$(u other)"
done
