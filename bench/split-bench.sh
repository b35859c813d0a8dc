#!/usr/bin/env bash
# Throughput of the whole split: halvorix-split against `split -C 2M` (coreutils, which knows
# nothing of SQL) and `cp`, on the same generated dump, in one run.
#
#   bench/split-bench.sh [--size 1GiB] [--seed 1] [--rounds 5] [--build DIR] [--dir DIR]
#
# The dump (DIR/dump-<bytes>-seed<seed>.sql, DIR defaulting to bench-out/) is generated with
# halvorix-gendump if it is missing and read once before the rounds, so every run reads from the
# page cache. Each round runs the three commands, in an order that rotates from round to round,
# each into a fresh, empty directory beside the dump (the same disk), which is removed afterwards.
# Times and peak memory come from halvorix-measure (wait4). Prints the medians, the time ratio of
# each command to split's, and the peak RSS. Until halvorix-split is built it is skipped.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
size=1GiB
seed=1
rounds=5
build=$root/build-bench
dir=$root/bench-out

while [ $# -gt 0 ]; do
  case $1 in
    --size) size=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "usage: $0 [--size SIZE] [--seed N] [--rounds N] [--build DIR] [--dir DIR]" >&2; exit 2 ;;
  esac
done

gendump=$build/bench/halvorix-gendump
measure=$build/bench/halvorix-measure
for tool in "$gendump" "$measure"; do
  if [ ! -x "$tool" ]; then
    echo "$tool is missing: build first (cmake --build $build)" >&2
    exit 1
  fi
done
hsplit=$(find "$build" -name halvorix-split -type f -perm -u+x 2>/dev/null | head -n 1 || true)

# A size such as 1073741824, 512MiB or 1GiB (units are powers of 1024, as halvorix-gendump reads them).
to_bytes() {
  local s=${1,,}
  [[ $s =~ ^([0-9]+)(b|k|kb|kib|m|mb|mib|g|gb|gib)?$ ]] || { echo "not a size: $1" >&2; exit 2; }
  local n=${BASH_REMATCH[1]}
  case ${BASH_REMATCH[2]} in
    k*) n=$((n << 10)) ;;
    m*) n=$((n << 20)) ;;
    g*) n=$((n << 30)) ;;
  esac
  echo "$n"
}
bytes=$(to_bytes "$size")
mkdir -p "$dir"
dump=$dir/dump-$bytes-seed$seed.sql
if [ ! -f "$dump" ]; then
  echo "generating $dump ..."
  "$gendump" --size "$bytes" --seed "$seed" -o "$dump.partial"
  mv "$dump.partial" "$dump"
fi
dumpsize=$(stat -c %s "$dump")
echo "dump: $dump, $dumpsize bytes"

tools=(split cp)
if [ -n "$hsplit" ]; then
  tools=(halvorix "${tools[@]}")
  echo "halvorix-split: $hsplit"
else
  echo "halvorix-split is not built (yet): measuring split and cp only"
fi

# The commands, each writing into the directory given as $1.
run() {
  local tool=$1 out=$2
  case $tool in
    halvorix) "$measure" "$out.measure" "$hsplit" -q -s 2MB -o "$out" "$dump" ;;
    split) "$measure" "$out.measure" split -C 2M "$dump" "$out/x" ;;
    cp) "$measure" "$out.measure" cp "$dump" "$out/" ;;
  esac
}

results=$(mktemp)
trap 'rm -f "$results"; rm -rf "$dir"/split-bench.run.*' EXIT

cat "$dump" > /dev/null
cat "$dump" > /dev/null
sync

for ((round = 1; round <= rounds; round++)); do
  n=${#tools[@]}
  line="round $round:"
  for ((k = 0; k < n; k++)); do
    tool=${tools[$(((k + round - 1) % n))]}
    out=$dir/split-bench.run.$tool
    rm -rf "$out" "$out.measure"
    mkdir "$out"
    if ! run "$tool" "$out" > "$dir/split-bench.run.log" 2>&1; then
      echo "$tool failed:" >&2
      cat "$dir/split-bench.run.log" >&2
      exit 1
    fi
    read -r wall user sys rss < "$out.measure"
    files=$(find "$out" -type f | wc -l)
    echo "$tool $wall $user $sys $rss $files" >> "$results"
    line+=$(awk -v t="$tool" -v w="$wall" -v f="$files" -v r="$rss" \
      'BEGIN { printf "  %s %.3f s (%d files, %.1f MiB)", t, w, f, r / 1024 }')
    rm -rf "$out" "$out.measure"
    sync
  done
  echo "$line"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

splitmedian=$(awk '$1 == "split" { print $2 }' "$results" | median)
splitcpu=$(awk '$1 == "split" { print $3 + $4 }' "$results" | median)
echo
echo "medians of $rounds rounds, warm page cache (1 MB = 10^6 bytes):"
printf '  %-10s %9s %9s %9s %9s %9s %13s\n' command "wall s" "MB/s" "vs split" "cpu s" \
  "vs split" "peak RSS MiB"
for tool in "${tools[@]}"; do
  wall=$(awk -v t="$tool" '$1 == t { print $2 }' "$results" | median)
  cpu=$(awk -v t="$tool" '$1 == t { print $3 + $4 }' "$results" | median)
  rss=$(awk -v t="$tool" '$1 == t { print $5 }' "$results" | sort -g | tail -n 1)
  awk -v t="$tool" -v w="$wall" -v s="$splitmedian" -v c="$cpu" -v sc="$splitcpu" -v r="$rss" \
    -v b="$dumpsize" 'BEGIN { printf "  %-10s %9.3f %9.0f %9.2f %9.3f %9.2f %13.1f\n",
                              t, w, b / 1e6 / w, w / s, c, c / sc, r / 1024 }'
done
echo "(vs split: median wall (or cpu) time over split's; halvorix-split's target is 1.00 or less."
echo " peak RSS: the largest of the rounds; halvorix-split's target is under 64 MiB.)"
