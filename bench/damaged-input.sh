#!/usr/bin/env bash
# What a split makes of damaged compressed dumps: a halvorix-gendump dump compressed with each of
# gzip, bzip2, xz and zstd, then split once per damaged copy (one bit flipped at a random place
# past the header, the same places for every build with the same --seed) and once cut in half.
# Prints per compression how the runs ended (damaged: the stream or its check refused; binary: a
# NUL byte came out of it first; cut: told as cut short; other errors; exit 0) and how many part
# files the damaged runs left behind (a sound build leaves none).
#
#   bench/damaged-input.sh [--build DIR] [--flips 20] [--mib 16] [--seed 1] [--dir DIR]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build flips=20 mib=16 seed=1 dir=$root/bench-out/damaged
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --flips) flips=$2; shift 2 ;;
    --mib) mib=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
split=$build/src/cli/halvorix-split gendump=$build/bench/halvorix-gendump
for tool in "$split" "$gendump"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first" >&2; exit 1; }
done
mkdir -p "$dir"
dump=$dir/dump-${mib}MiB.sql
[ -f "$dump" ] || "$gendump" --size "${mib}MiB" --seed "$seed" -o "$dump" > /dev/null

# How a run ended, from its exit status and messages.
outcome() { # STATUS STDERR
  if [ "$1" = 0 ]; then echo ok
  elif grep -q " is damaged (" "$2"; then echo damaged
  elif grep -q "is a NUL byte" "$2"; then echo binary
  elif grep -q "damaged or cut short" "$2"; then echo cut
  else echo other; fi
}

printf '%-6s %8s %8s %8s %8s %8s %12s %10s\n' format damaged binary cut other "exit 0" "parts left" "half: cut"
for format in gzip bzip2 xz zstd; do
  packed=$dir/dump.$format
  [ -f "$packed" ] || "$format" -c "$dump" > "$packed"
  size=$(stat -c %s "$packed")
  declare -A count=([damaged]=0 [binary]=0 [cut]=0 [other]=0 [ok]=0)
  left=0
  RANDOM=$seed
  for ((i = 0; i < flips; i++)); do
    at=$((64 + (RANDOM * 32768 + RANDOM) % (size - 64))) bit=$((RANDOM % 8))
    cp "$packed" "$dir/damaged.sql"
    byte=$(od -An -tu1 -j "$at" -N1 "$packed" | tr -d ' ')
    printf "$(printf '\\%03o' $((byte ^ (1 << bit))))" |
      dd of="$dir/damaged.sql" bs=1 seek="$at" conv=notrunc status=none
    rm -rf "$dir/out"
    status=0
    "$split" -q -s 1MiB -o "$dir/out" "$dir/damaged.sql" 2> "$dir/stderr" || status=$?
    kind=$(outcome "$status" "$dir/stderr")
    count[$kind]=$((count[$kind] + 1))
    [ "$kind" = ok ] || left=$((left + $({ find "$dir/out" -name 'damaged_*.sql' 2> /dev/null || true; } | wc -l)))
  done
  head -c $((size / 2)) "$packed" > "$dir/half.sql"
  rm -rf "$dir/out"
  status=0
  "$split" -q -s 1MiB -o "$dir/out" "$dir/half.sql" 2> "$dir/stderr" || status=$?
  printf '%-6s %8d %8d %8d %8d %8d %12d %10s\n' "$format" "${count[damaged]}" "${count[binary]}" \
    "${count[cut]}" "${count[other]}" "${count[ok]}" "$left" "$(outcome "$status" "$dir/stderr")"
  unset count
done
rm -rf "$dir/out" "$dir/damaged.sql" "$dir/half.sql" "$dir/stderr"
