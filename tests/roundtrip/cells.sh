# What the round trips share: a table of cells (variant x size), the part files of a cell, and
# the checks of their form. Sourced by roundtrip.sh and pg_roundtrip.sh.
# shellcheck shell=bash

declare -A result reference_ok
failures=()
exit_status=0
fail() { # variant size-name message
  result["$1|$2"]="FAIL"
  failures+=("$1 at $2: $3")
  exit_status=1
}

bytes() { # 64KB -> 65536
  local n=${1%??}
  case $1 in *KB) echo $((n << 10)) ;; *MB) echo $((n << 20)) ;; *GB) echo $((n << 30)) ;; esac
}

# numbered_parts DIR NAME EXT: the part files NAME_<n>EXT in DIR in numerical order, into the
# array `parts`; fails when there are none or their numbers do not run from 0 without a gap.
numbered_parts() {
  local dir=$1 name=$2 ext=$3 f n num
  parts=()
  while IFS= read -r f; do parts+=("$f"); done < <(
    find "$dir" -maxdepth 1 -name "${name}_*$ext" -printf '%f\n' |
      sed -n "s/^${name}_\([0-9][0-9]*\)${ext//./\\.}\$/\1 &/p" | sort -n -k1,1 | cut -d' ' -f2)
  [ ${#parts[@]} -gt 0 ] || return 1
  for n in "${!parts[@]}"; do
    num=${parts[$n]#"${name}_"}; num=${num%"$ext"}
    [ $((10#$num)) -eq "$n" ] || return 1
  done
}

# single_gzip_members DIR FILE...: each file one complete gzip member, read by Python's zlib and
# gzip modules; what is wrong goes to standard output.
single_gzip_members() {
  (cd "$1" && shift && python3 -c '
import sys, zlib, gzip
for name in sys.argv[1:]:
    d = zlib.decompressobj(16 + zlib.MAX_WBITS)
    d.decompress(open(name, "rb").read())
    if not d.eof or d.unused_data:
        sys.exit(name + ": not one complete gzip member")
    gzip.open(name).read()
' "$@" 2>&1)
}

# report TITLE WIDTH CELL-WIDTH BROKEN SIZE-NAME...: the table of `variants` x sizes (cells from
# `result`; a variant whose reference failed shows BROKEN).
report() {
  local title=$1 width=$2 cellwidth=$3 broken=$4 v name s cell
  shift 4
  echo
  echo "$title"
  printf "| %-${width}s |" variant
  for s in "$@"; do printf " %-${cellwidth}s |" "$s"; done
  echo
  printf '|%s|' "$(printf -- '-%.0s' $(seq 1 $((width + 2))))"
  for _ in "$@"; do printf '%s|' "$(printf -- '-%.0s' $(seq 1 $((cellwidth + 2))))"; done
  echo
  # shellcheck disable=SC2154 # the caller's list of variants
  for v in "${variants[@]}"; do
    name=${v%%|*}
    printf "| %-${width}s |" "$name"
    for s in "$@"; do
      cell=${result["$name|$s"]:-"-"}
      [ "${reference_ok[$name]:-0}" = 1 ] || cell=$broken
      printf " %-${cellwidth}s |" "$cell"
    done
    echo
  done
}

# report_end [LINE...]: the lines, the time taken, the failures; exits with the status.
report_end() {
  local r f
  for r in "$@"; do echo "- $r"; done
  echo "($SECONDS s in all)"
  if [ ${#failures[@]} -gt 0 ]; then
    echo
    echo "Failures:"
    for f in "${failures[@]}"; do echo "- $f"; done
  fi
  exit "$exit_status"
}
