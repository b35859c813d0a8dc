#!/usr/bin/env bash
# Two builds of halvorix-split side by side: each round splits every dump with both, in an order
# that alternates from round to round, each run into a fresh directory emptied and synced
# beforehand (untimed), the dumps read once before the rounds. For a change of the engine, against
# the build before it: on a shared, busy machine only times taken side by side compare, and the
# fastest of several rounds is the one least disturbed.
#
#   bench/ab-split.sh REFERENCE-BUILD NEW-BUILD [--mib 256] [--rounds 7] [--shapes 'A B C']
#                     [--postgresql] [--size BYTES] [--dir DIR] [--perf DIR]
#
# REFERENCE-BUILD and NEW-BUILD are build folders (src/cli/halvorix-split, bench/halvorix-measure
# in each). The dumps: gen_dump's shapes (built from the shared yardsticks, --perf, default
# ../shared/perf beside the checkout) and with --postgresql the pg_dump-like dump of NEW-BUILD's
# halvorix-gendump, of --mib MiB each. Prints per dump the fastest time of each build, the new
# one's over the reference's, and each build's peak RSS.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 2 ] || { sed -n '2,16p' "$0" >&2; exit 2; }
refBuild=$1 newBuild=$2
shift 2
mib=256 rounds=7 shapes="A B C" size=2097152 postgresql=
dir=$root/bench-out perf=$root/../shared/perf
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    --postgresql) postgresql=1; shift ;;
    --size) size=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$refBuild"
useBuild "$newBuild"
measure=$newBuild/bench/halvorix-measure
buildYardsticks "$perf" "$dir"
out=$dir/ab-out
dumps=()
for shape in $shapes; do
  dump=$dir/shape$shape-${mib}MiB.sql
  [ -f "$dump" ] || "$dir/bin/gen_dump" -s "$shape" -m "$mib" -o "$dump" > /dev/null 2>&1
  dumps+=("$dump")
done
if [ -n "$postgresql" ]; then
  dump=$dir/postgresql-${mib}MiB.sql
  [ -f "$dump" ] ||
    "$newBuild/bench/halvorix-gendump" --postgresql --size "${mib}MiB" --seed 1 -o "$dump" > /dev/null
  dumps+=("$dump")
fi

printf '%-22s %10s %10s %10s %12s %12s\n' dump reference new "new ÷ ref" "RSS ref" "RSS new"
for dump in "${dumps[@]}"; do
  cat "$dump" > /dev/null
  builds=("$refBuild" "$newBuild")
  : > "$dir/ab-times"
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 2; k++)); do
      i=$(((r + k) % 2))
      rm -rf "$out" && mkdir -p "$out" && sync
      "$measure" "$dir/m" "${builds[$i]}/src/cli/halvorix-split" -q -o "$out" -s "$size" "$dump" \
        > /dev/null
      echo "$i $(cat "$dir/m")" >> "$dir/ab-times"
    done
  done
  rm -rf "$out"
  fastest() { awk -v b="$1" '$1 == b {print $2}' "$dir/ab-times" | sort -g | head -n 1; }
  rss() { awk -v b="$1" '$1 == b {print $5}' "$dir/ab-times" | sort -g | tail -n 1; }
  tr=$(fastest 0) tn=$(fastest 1)
  printf '%-22s %9.3fs %9.3fs %10.3f %8.1f MiB %8.1f MiB\n' "$(basename "$dump")" "$tr" "$tn" \
    "$(echo "$tn $tr" | awk '{print $1 / $2}')" "$(rss 0 | awk '{print $1 / 1024}')" \
    "$(rss 1 | awk '{print $1 / 1024}')"
done
