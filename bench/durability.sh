#!/usr/bin/env bash
# What syncing the parts costs: a 1 GiB dump of halvorix-gendump split at 2 MiB onto the disk of
# --dir, by a build that syncs each part as it closes (NEW) and by one that does not (REFERENCE),
# in turn, and the same reference followed by a sync of every file it left (`sync FILE...`, what
# syncing at the end would cost); beside them, dd of 1 GiB with conv=fsync, the disk's own speed.
# Prints the median wall time of each over --rounds.
#   bench/durability.sh REFERENCE-BUILD NEW-BUILD [--dir DIR] [--rounds 5] [--size 1G]
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
ref=$1/src/cli/halvorix-split new=$2/src/cli/halvorix-split gendump=$2/bench/halvorix-gendump
shift 2
dir=${TMPDIR:-/tmp}/halvorix-durability rounds=5 size=1G
while [ $# -gt 0 ]; do
  case $1 in
    --dir) dir=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
source "$(dirname "$0")/benchlib.sh"
for tool in "$ref" "$new" "$gendump"; do [ -x "$tool" ] || { echo "$tool is missing" >&2; exit 1; }; done
mkdir -p "$dir"
dump=$dir/dump.sql
[ -f "$dump" ] || "$gendump" --size "$size" -o "$dump"

# seconds COMMAND...: the wall time of one run into a fresh target, with the page cache's dirty
# pages written out before it.
seconds() {
  rm -rf "$dir/out"
  sync
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
syncedAfter() { "$ref" -q -s 2MiB -o "$dir/out" "$dump" && sync "$dir"/out/* "$dir"/out/.h* "$dir/out"; }

declare -A times
for _ in $(seq "$rounds"); do
  times[reference]+="$(seconds "$ref" -q -s 2MiB -o "$dir/out" "$dump") "
  times[new]+="$(seconds "$new" -q -s 2MiB -o "$dir/out" "$dump") "
  times[synced-at-end]+="$(seconds syncedAfter) "
  times[dd-fsync]+="$(seconds dd if=/dev/zero of="$dir/zero" bs=1M count=1024 conv=fsync status=none) "
  rm -f "$dir/zero"
done
for k in reference new synced-at-end dd-fsync; do
  printf '%-14s %s s (median of %s)\n' "$k" "$(tr ' ' '\n' <<< "${times[$k]}" | grep . | median)" "$rounds"
done
rm -rf "$dir/out"
