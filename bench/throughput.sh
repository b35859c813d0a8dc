#!/usr/bin/env bash
# The whole split against the simplest SQL-aware scan-and-write and against a plain copy, per dump
# shape, in one run: halvorix-split -s 2MiB, `sqlscan -o DIR -s 2MiB` (a byte-level pass that
# only knows quotes, comments, «;» and parentheses, and writes parts cut at statement ends) and
# `cp`, on the same generated dump.
#
#   bench/throughput.sh [--mib 1024] [--rounds 5] [--shapes 'A B C'] [--size BYTES]
#                       [--build DIR] [--dir DIR] [--perf DIR]
#
# Shapes (gen_dump -s): A multi-row INSERTs of about 1 MB with rows of 100-300 bytes, B rows of
# 2-10 KB of escaped text, C one INSERT per row. gen_dump and sqlscan are built from the shared
# yardsticks (--perf, default ../shared/perf beside the checkout). Each round runs the three
# commands in an order that rotates from round to round, each into a fresh directory emptied and
# synced beforehand (untimed), so every run writes new files into the page cache; the dump is read
# once before the rounds. Times and peak memory come from halvorix-measure (wait4). Prints per
# shape the medians, halvorix's MiB/s, and its time over sqlscan's and over cp's, taken round by
# round (the machine may be shared: only ratios of runs side by side mean something).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mib=1024 rounds=5 shapes="A B C" size=2097152
build=$root/build-bench dir=$root/bench-out perf=$root/../shared/perf
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
buildYardsticks "$perf" "$dir"
out=$dir/throughput-out
printf '%-5s %10s %10s %10s %12s %14s %10s %10s\n' shape halvorix sqlscan-o cp "halvorix MiB/s" \
  "÷ sqlscan -o" "÷ cp" "peak RSS"
for shape in $shapes; do
  dump=$dir/shape$shape-${mib}MiB.sql
  [ -f "$dump" ] || "$dir/bin/gen_dump" -s "$shape" -m "$mib" -o "$dump" > /dev/null 2>&1
  cat "$dump" > /dev/null
  bytes=$(stat -c %s "$dump")
  names=(halvorix sqlscan cp)
  cmds=("$split -q -o $out -s $size $dump" "$dir/bin/sqlscan -o $out -s $size $dump" "cp $dump $out/copy")
  : > "$dir/times-$shape"
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 3; k++)); do
      i=$(((r + k) % 3))
      rm -rf "$out" && mkdir -p "$out" && sync
      # shellcheck disable=SC2086
      "$measure" "$dir/m" ${cmds[$i]} > /dev/null
      echo "$r ${names[$i]} $(cat "$dir/m")" >> "$dir/times-$shape"
    done
  done
  rm -rf "$out"
  t() { awk -v n="$1" '$2 == n {print $3}' "$dir/times-$shape" | median; }
  ratio() { # median over the rounds of halvorix's time over $1's in the same round
    awk -v o="$1" '{w[$1" "$2]=$3} END{for (k in w) {split(k, a, " "); if (a[2] == "halvorix") print w[k] / w[a[1]" "o]}}' \
      "$dir/times-$shape" | median
  }
  th=$(t halvorix)
  rss=$(awk '$2 == "halvorix" {print $6}' "$dir/times-$shape" | sort -g | tail -n 1)
  printf '%-5s %9.3fs %9.3fs %9.3fs %14.0f %14.2f %10.2f %7.1f MiB\n' "$shape" "$th" "$(t sqlscan)" \
    "$(t cp)" "$(echo "$bytes $th" | awk '{print $1 / 1048576 / $2}')" "$(ratio sqlscan)" \
    "$(ratio cp)" "$(echo "$rss" | awk '{print $1 / 1024}')"
done
