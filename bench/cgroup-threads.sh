#!/usr/bin/env bash
# How many threads `halvorix-split --gzip` starts in a control group whose CPU quota is 2 cores,
# against outside it, on the same generated dump. Needs root and a cgroup hierarchy with the cpu
# controller (v2's cpu.max, or v1's cpu.cfs_quota_us); the group is made for the run and removed.
#
#   bench/cgroup-threads.sh [--build DIR] [--dir DIR] [--perf DIR] [--quota CORES]
#
# Prints the process's threads at their most (sampled from /proc every 20 ms) in the group and
# outside it, and the cores the process may run on.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build dir=$root/bench-out perf=$root/../shared/perf quota=2
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --perf) perf=$2; shift 2 ;;
    --quota) quota=$2; shift 2 ;;
    *) sed -n '2,10p' "$0" >&2; exit 2 ;;
  esac
done
# shellcheck source=bench/benchlib.sh
. "$root/bench/benchlib.sh"
useBuild "$build"
buildYardsticks "$perf" "$dir"
dump=$dir/shapeB-64MiB.sql
[ -f "$dump" ] || "$dir/bin/gen_dump" -s B -m 64 -o "$dump" > /dev/null 2>&1

group=halvorix-cgroup-threads-$$
if [ -f /sys/fs/cgroup/cgroup.controllers ]; then
  parent=/sys/fs/cgroup
  grep -qw cpu "$parent/cgroup.subtree_control" || echo +cpu > "$parent/cgroup.subtree_control"
  mkdir "$parent/$group"
  echo "$((quota * 100000)) 100000" > "$parent/$group/cpu.max"
elif [ -d /sys/fs/cgroup/cpu ]; then
  parent=/sys/fs/cgroup/cpu
  mkdir "$parent/$group"
  echo 100000 > "$parent/$group/cpu.cfs_period_us"
  echo $((quota * 100000)) > "$parent/$group/cpu.cfs_quota_us"
else
  echo "no cgroup hierarchy with the cpu controller here" >&2; exit 1
fi
trap 'rmdir "$parent/$group" 2> /dev/null || true; rm -rf "$dir/cgroup-out"' EXIT

# Runs the split (in the group when $1 is "in") and prints its most threads at once.
mostThreads() {
  rm -rf "$dir/cgroup-out"
  if [ "$1" = in ]; then
    sh -c 'echo $$ > "$0/cgroup.procs"; exec "$@"' "$parent/$group" \
      "$split" -q -z -o "$dir/cgroup-out" -s 2097152 "$dump" &
  else
    "$split" -q -z -o "$dir/cgroup-out" -s 2097152 "$dump" &
  fi
  local pid=$! most=0 n
  while kill -0 $pid 2> /dev/null; do
    n=$(ls "/proc/$pid/task" 2> /dev/null | wc -l)
    [ "$n" -gt "$most" ] && most=$n
    sleep 0.02
  done
  wait $pid
  echo "$most"
}

echo "cores of the affinity mask: $(nproc); quota of the group: $quota cores"
echo "threads at most, in the group: $(mostThreads in)"
echo "threads at most, outside it:   $(mostThreads out)"
