#!/usr/bin/env bash
# Peak memory of halvorix-split on dumps that a split must not hold in memory: a row of 600 MB, a
# line of 2 GiB without a line feed (a multi-row INSERT on one line), and a quote that is never
# closed, on line 2 of a 4 GiB dump. The dumps (7 GiB together) are written to --dir, split at
# 2 MiB one after the other, and removed at the end unless --keep is given. With --gzip the parts
# are written compressed (each dump split a second time, --gzip added).
#
#   bench/hostile.sh [--build DIR] [--dir DIR] [--keep] [--gzip]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench dir=$root/bench-out/hostile keep=0 modes=plain
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --gzip) modes="plain gzip"; shift ;;
    *) sed -n '2,8p' "$0" >&2; exit 2 ;;
  esac
done
# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
mkdir -p "$dir"
free=$(df -Pk "$dir" | awk 'NR == 2 {print $4}')
[ "$free" -gt $((9 * 1024 * 1024)) ] || { echo "$dir needs about 9 GiB free" >&2; exit 1; }
cleanup() { [ "$keep" = 1 ] || rm -rf "$dir"; }
trap cleanup EXIT

row="(1,'abcdefghijklmnopqrstuvwxyz',3.25,NULL),"
# `yes` ends by SIGPIPE when `head` has what it wants: not a failure of the script.
repeat() { yes "$1" || true; }
{ printf "SET NAMES utf8mb4;\nINSERT INTO t VALUES (1,'"; head -c 629145600 /dev/zero | tr '\0' a
  printf "'),(2,'b');\nSELECT 1;\n"; } > "$dir/row600m.sql"
{ printf 'SET NAMES utf8mb4;\nINSERT INTO t VALUES '
  repeat "$row" | head -n $((2147483648 / ${#row})) | tr -d '\n'; printf "(2,'z');"; } > "$dir/line2g.sql"
{ printf "SET NAMES utf8mb4;\nINSERT INTO t VALUES (1,'broken),\n"
  repeat '(2,"abcdefghijklmnopqrstuvwxyz",3.25,NULL),' | head -c 4294967296; printf '(3,"z");\n'; } \
  > "$dir/quote4g.sql"

printf '%-12s %-6s %10s %12s %8s  %s\n' dump parts size "peak RSS" seconds outcome
for name in row600m line2g quote4g; do
  for mode in $modes; do
    rm -rf "$dir/out"
    status=0
    flags=-q
    [ "$mode" = gzip ] && flags="-q --gzip"
    # shellcheck disable=SC2086
    "$measure" "$dir/m" "$split" $flags -o "$dir/out" -s 2097152 "$dir/$name.sql" > "$dir/log" 2>&1 ||
      status=$?
    read -r wall _ _ rss < "$dir/m"
    printf '%-12s %-6s %8.0f MB %8.1f MiB %8.1f  exit %d: %s\n' "$name" "$mode" \
      "$(stat -c %s "$dir/$name.sql" | awk '{print $1 / 1e6}')" "$(echo "$rss" | awk '{print $1 / 1024}')" \
      "$wall" "$status" "$(tail -n 1 "$dir/log")"
  done
done
