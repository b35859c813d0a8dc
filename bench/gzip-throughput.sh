#!/usr/bin/env bash
# Compressed parts against pigz and gzip, and plain parts against the simplest SQL-aware
# scan-and-write, per dump shape, in one run: `halvorix-split -z` and `pigz -6 -p N` of the whole
# dump (N the cores the commands may use), `halvorix-split` and `sqlscan -o DIR -s SIZE` (see throughput.sh), on the same generated
# dump; `gzip -6` of the whole dump once, for its size.
#
#   bench/gzip-throughput.sh [--mib 256] [--rounds 5] [--shapes 'A B C'] [--size BYTES]
#                            [--level 6] [--cpus LIST] [--build DIR] [--dir DIR] [--perf DIR]
#
# --cpus runs every timed command on those cores only (`taskset -c LIST`, e.g. 0,1 or 0-7): on a
# larger machine, the figures of a smaller one; pigz then runs as many threads as the list has
# cores, as halvorix sizes its own by the cores it may use.
#
# Each round runs the four commands in an order that rotates from round to round, each into a
# fresh directory emptied and synced beforehand (untimed). A plain run that comes right after a
# compressing one first follows an untimed `sqlscan -o` run: on the virtual machine this was
# measured on, either plain command right after pigz or halvorix -z took half as long again
# (kernel time), 256 MiB of B: halvorix 0.066 s instead of 0.047 s, sqlscan 0.110 s instead of
# 0.077 s; the rotation put halvorix there in every round, and sqlscan after it, which made
# plain ÷ sqlscan 0.83-0.88 where it was 0.58-0.61. The machine may be shared and busy:
# every time is the fastest of the rounds, and the noise column is the slowest halvorix -z run
# over its fastest. Prints per shape:
#   gz ÷ pigz     halvorix -z time over pigz -6 -p N time (fastest of each)
#   gz ÷ gzip -6  the parts' compressed bytes together over gzip -6 of the whole dump
#   fill          the median of the compressed parts' sizes over the maximum, the last part left out
#   over          compressed parts larger than the maximum
#   plain ÷ sqlscan  halvorix-split time over sqlscan -o time (fastest of each)
#   peak RSS      of halvorix -z, the largest of the rounds
# Needs pigz and gzip (apt-get install pigz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mib=256 rounds=5 shapes="A B C" size=2097152 level=6 cpus=
build=$root/build-bench dir=$root/bench-out perf=$root/../shared/perf
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --shapes) shapes=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --level) level=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    *) sed -n '2,28p' "$0" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
for tool in pigz gzip; do
  command -v $tool > /dev/null || { echo "$tool is missing (apt-get install $tool)" >&2; exit 1; }
done
buildYardsticks "$perf" "$dir"
out=$dir/gzip-throughput-out
pin=""
if [ -n "$cpus" ]; then
  command -v taskset > /dev/null || { echo "taskset is missing (apt-get install util-linux)" >&2; exit 1; }
  pin="taskset -c $cpus"
fi
cores=$($pin nproc)
echo "cores: $cores of $(nproc --all)${cpus:+ (taskset -c $cpus)}, pigz -p $cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %8s %8s %8s %8s %9s %10s %7s %5s %9s %9s %10s %9s\n' shape "gz s" "pigz s" \
  "gz÷pigz" noise "÷gzip -6" fill-med over "plain s" "sqlscan s" "÷sqlscan" "peak RSS" parts
for shape in $shapes; do
  dump=$dir/shape$shape-${mib}MiB.sql
  [ -f "$dump" ] || "$dir/bin/gen_dump" -s "$shape" -m "$mib" -o "$dump" > /dev/null 2>&1
  cat "$dump" > /dev/null
  gzipBytes=$(gzip -6 -c "$dump" | wc -c)
  names=(gz pigz plain sqlscan)
  cmds=("$split -q -z --gzip-level $level -o $out -s $size $dump"
    "sh -c 'pigz -$level -p $cores -c \"\$0\" > \"\$1\"' $dump $out/dump.gz"
    "$split -q -o $out -s $size $dump"
    "$dir/bin/sqlscan -o $out -s $size $dump")
  : > "$dir/gztimes-$shape"
  previous=
  for ((r = 0; r < rounds; r++)); do
    for ((k = 0; k < 4; k++)); do
      i=$(((r + k) % 4))
      case ${names[$i]}:$previous in
        plain:gz | plain:pigz | sqlscan:gz | sqlscan:pigz)
          rm -rf "$out" && mkdir -p "$out"
          $pin "$dir/bin/sqlscan" -o "$out" -s "$size" "$dump" > /dev/null
          ;;
      esac
      previous=${names[$i]}
      rm -rf "$out" && mkdir -p "$out" && sync
      eval "$pin \"$measure\" \"$dir/m\" ${cmds[$i]}" > /dev/null
      echo "$r ${names[$i]} $(cat "$dir/m")" >> "$dir/gztimes-$shape"
      if [ "${names[$i]}" = gz ]; then
        find "$out" -name '*.sql.gz' -printf '%f %s\n' | sort -t_ -k2 -V > "$dir/gzparts-$shape"
      fi
    done
  done
  rm -rf "$out"
  fastest() { awk -v n="$1" '$2 == n {print $3}' "$dir/gztimes-$shape" | sort -g | head -n 1; }
  slowest() { awk -v n="$1" '$2 == n {print $3}' "$dir/gztimes-$shape" | sort -g | tail -n 1; }
  gz=$(fastest gz) pigzT=$(fastest pigz) plain=$(fastest plain) scan=$(fastest sqlscan)
  total=$(awk '{s += $2} END {print s}' "$dir/gzparts-$shape")
  parts=$(wc -l < "$dir/gzparts-$shape")
  fill=$(awk -v m="$size" 'NR > 1 {print prev / m} {prev = $2}' "$dir/gzparts-$shape" | median)
  over=$(awk -v m="$size" '$2 > m' "$dir/gzparts-$shape" | wc -l)
  rss=$(awk '$2 == "gz" {print $6}' "$dir/gztimes-$shape" | sort -g | tail -n 1)
  printf '%-5s %8.2f %8.2f %8.2f %8.2f %9.4f %9.1f%% %5d %9.3f %9.3f %10.2f %5.1f MiB %9d\n' \
    "$shape" "$gz" "$pigzT" "$(echo "$gz $pigzT" | awk '{print $1 / $2}')" \
    "$(echo "$(slowest gz) $gz" | awk '{print $1 / $2}')" \
    "$(echo "$total $gzipBytes" | awk '{print $1 / $2}')" \
    "$(echo "$fill" | awk '{print $1 * 100}')" "$over" "$plain" "$scan" \
    "$(echo "$plain $scan" | awk '{print $1 / $2}')" "$(echo "$rss" | awk '{print $1 / 1024}')" \
    "$parts"
done
echo "load average at the end $(cut -d" " -f1-3 /proc/loadavg)"
