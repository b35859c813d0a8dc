#!/usr/bin/env bash
# The Windows build against the Linux build, under wine: for gen_dump's MySQL and PostgreSQL
# dumps at several maximums, plain and --gzip parts, gzip input from a file and from standard
# input, a target given as a Windows path that does not exist yet, and a second run into the same
# folder, both builds must leave the same files with the same bytes (the manifest's file times
# aside), exit alike and print alike.
#
#   tests/windows/roundtrip.sh LINUX_SPLIT WINDOWS_SPLIT_EXE GENDUMP
set -euo pipefail
linux="$(realpath "$1")"
windows="$(realpath "$2")"
gendump="$(realpath "$3")"

work="$(mktemp -d "${TMPDIR:-/tmp}/halvorix-windows.XXXXXX")"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cd "$work"
wineboot --init >/dev/null 2>&1 || true

"$gendump" --size 6MB --seed 7 -o shop.sql >/dev/null
"$gendump" --size 6MB --seed 8 --postgresql -o pg.sql >/dev/null
gzip -c shop.sql >shop.sql.gz

failures=0
# The manifest's lines hold each part's size, then its file times: the times are left out.
manifestLess() { sed -E 's/^([0-9]+) [0-9]+ [0-9]+ /\1 /' "$1"; }

# compare NAME [files]: the folders lin/NAME and win/NAME, and (unless only files are asked) the
# runs' exit status and output.
compare() {
  local name=$1 a=lin/$1 b=win/$1
  if [ "${2:-}" != files ]; then
    if [ "$(cat "$a.status")" != "$(cat "$b.status")" ]; then
      echo "$name: exit $(cat "$a.status") on Linux, $(cat "$b.status") on Windows:"
      tr -d '\r' <"$b.stderr" | head -5
      failures=$((failures + 1))
      return 0
    fi
    local out
    for out in stdout stderr; do
      # Windows' console ends lines with CR LF.
      if ! cmp -s "$a.$out" <(tr -d '\r' <"$b.$out"); then
        echo "$name: standard $out differs:"
        diff "$a.$out" <(tr -d '\r' <"$b.$out") | head -5 || true
        failures=$((failures + 1))
      fi
    done
  fi
  local files
  files="$( (cd "$a" && find . -type f | sort) )"
  if [ "$files" != "$( (cd "$b" && find . -type f | sort) )" ]; then
    echo "$name: the files differ: $(echo $files) on Linux"
    failures=$((failures + 1))
    return 0
  fi
  local f
  for f in $files; do
    case "$f" in
      */.halvorix-split-*.parts) cmp -s <(manifestLess "$a/$f") <(manifestLess "$b/$f") ;;
      *) cmp -s "$a/$f" "$b/$f" ;;
    esac || {
      echo "$name: $f differs"
      failures=$((failures + 1))
    }
  done
}

# run NAME INPUT ARGS...: both builds, each in its folder (lin, win), into NAME there; INPUT - is
# standard input, fed from shop.sql.gz.
run() {
  local name=$1 input=$2
  shift 2
  local arg=../$input from=/dev/null
  if [ "$input" = - ]; then
    arg=-
    from=../shop.sql.gz
  fi
  set +e
  (cd lin && "$linux" "$arg" -o "$name" "$@" <"$from" >"$name.stdout" 2>"$name.stderr"
    echo $? >"$name.status")
  (cd win && wine "$windows" "$arg" -o "$name" "$@" <"$from" >"$name.stdout" 2>"$name.stderr"
    echo $? >"$name.status")
  set -e
  if ! ls "lin/$name"/*.sql* >/dev/null 2>&1; then
    echo "$name: the Linux build wrote no part"
    failures=$((failures + 1))
  fi
  compare "$name"
}

mkdir -p lin win
count=0
for size in 64KB 1MB 2MB; do
  for dump in shop.sql pg.sql; do
    run "${dump%.sql}-$size" "$dump" -s "$size"
    run "${dump%.sql}-$size-gzip" "$dump" -s "$size" --gzip
    count=$((count + 2))
  done
done
run gzip-input shop.sql.gz -s 1MB
run gzip-stdin - -s 1MB --gzip
count=$((count + 2))

# A target given as a Windows path whose folders do not exist yet.
wine "$windows" shop.sql -o "Z:${work//\//\\}\\win\\new\\sub" -s 1MB >/dev/null 2>&1 || true
"$linux" shop.sql -o lin/new/sub -s 1MB >/dev/null 2>&1 || true
if ! ls win/new/sub/shop_0.sql >/dev/null 2>&1; then
  echo "the Windows build wrote nothing into the Windows path"
  failures=$((failures + 1))
fi
compare new/sub files
count=$((count + 1))

# A second run into a folder the first one wrote: the lock is released, the earlier parts are
# removed, the manifest is replaced.
run shop-1MB shop.sql -s 2MB
count=$((count + 1))
if [ -e win/shop-1MB/.halvorix-split.lock ]; then
  echo "the lock file stayed after a Windows run"
  failures=$((failures + 1))
fi

echo "windows round trip: $count runs compared, $failures differences"
[ "$failures" -eq 0 ]
