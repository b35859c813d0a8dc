#!/usr/bin/env bash
# A PostgreSQL dump against the MySQL one of the same size: halvorix-split -s 2MiB of a
# COPY-heavy pg_dump-like dump (halvorix-gendump --postgresql: header SETs, \restrict, per table
# CREATE TABLE and one COPY block of tab-separated rows of 100-300 bytes with COPY's escapes) and
# of the shared yardstick's shape A (gen_dump -s A: multi-row INSERTs of about 1 MB, rows of
# 100-300 bytes), in one run.
#
#   bench/pg-throughput.sh [--mib 1024] [--rounds 5] [--size BYTES] [--build DIR] [--dir DIR]
#                          [--perf DIR] [--for TOOL]
#
# Each round splits both dumps, in an order that alternates from round to round, each run into a
# fresh directory emptied and synced beforehand (untimed); both dumps are read once before the
# rounds. The machine may be shared and busy: each time is the fastest of the rounds. Prints per
# dump its size, the fastest time, MiB/s, the peak RSS and the part count, and the PostgreSQL
# time over shape A's (the target is at most 1.5). With --for TOOL the PostgreSQL dump is also
# split for that tool (query-tool: COPY data as multi-row INSERTs) in every round, and its time
# over the plain COPY split's is printed (the target is at most 2).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mib=1024 rounds=5 size=2097152
build=$root/build-bench dir=$root/bench-out perf=$root/../shared/perf forTool=
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    --for) forTool=$2; shift 2 ;;
    *) sed -n '2,18p' "$0" >&2; exit 2 ;;
  esac
done

# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
gendump=$build/bench/halvorix-gendump
[ -x "$gendump" ] || { echo "$gendump is missing: build first (cmake --build $build)" >&2; exit 1; }
buildYardsticks "$perf" "$dir"
out=$dir/pg-throughput-out

mysqlDump=$dir/shapeA-${mib}MiB.sql
pgDump=$dir/pg-copy-${mib}MiB.sql
[ -f "$mysqlDump" ] || "$dir/bin/gen_dump" -s A -m "$mib" -o "$mysqlDump" > /dev/null 2>&1
[ -f "$pgDump" ] || "$gendump" --postgresql --size "${mib}MiB" --seed 1 -o "$pgDump"
cat "$mysqlDump" "$pgDump" > /dev/null

names=(A pg)
dumps=("$mysqlDump" "$pgDump")
options=("" "")
if [ -n "$forTool" ]; then
  names+=(pgfor) dumps+=("$pgDump") options+=("--for $forTool")
fi
runs=${#names[@]}
: > "$dir/pgtimes"
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < runs; k++)); do
    i=$(((r + k) % runs))
    rm -rf "$out" && mkdir -p "$out" && sync
    # shellcheck disable=SC2086 # the options are words
    if ! "$measure" "$dir/m" "$split" -q ${options[$i]} -o "$out" -s "$size" "${dumps[$i]}" > /dev/null 2> "$dir/pgerr"; then
      echo "halvorix-split failed on ${dumps[$i]}: $(head -c 400 "$dir/pgerr")" >&2
      exit 1
    fi
    echo "$r ${names[$i]} $(cat "$dir/m") $(find "$out" -name '*.sql' | wc -l)" >> "$dir/pgtimes"
  done
done
rm -rf "$out"

fastest() { awk -v n="$1" '$2 == n {print $3}' "$dir/pgtimes" | sort -g | head -n 1; }
printf '%-12s %12s %9s %9s %10s %7s\n' dump bytes "time s" "MiB/s" "peak RSS" parts
for ((i = 0; i < runs; i++)); do
  n=${names[$i]}
  t=$(fastest "$n")
  bytes=$(stat -c %s "${dumps[$i]}")
  rss=$(awk -v n="$n" '$2 == n {print $6}' "$dir/pgtimes" | sort -g | tail -n 1)
  parts=$(awk -v n="$n" '$2 == n {print $7}' "$dir/pgtimes" | tail -n 1)
  case $n in A) label='MySQL A' ;; pg) label=PostgreSQL ;; *) label="PG --for" ;; esac
  printf '%-12s %12d %9.3f %9.0f %6.1f MiB %7d\n' "$label" \
    "$bytes" "$t" "$(echo "$bytes $t" | awk '{print $1 / 1048576 / $2}')" \
    "$(echo "$rss" | awk '{print $1 / 1024}')" "$parts"
done
echo "PostgreSQL ÷ MySQL A: $(echo "$(fastest pg) $(fastest A)" | awk '{printf "%.2f", $1 / $2}') (target ≤ 1.5)"
if [ -n "$forTool" ]; then
  echo "PostgreSQL --for $forTool ÷ PostgreSQL: $(echo "$(fastest pgfor) $(fastest pg)" | awk '{printf "%.2f", $1 / $2}') (target ≤ 2)"
fi
