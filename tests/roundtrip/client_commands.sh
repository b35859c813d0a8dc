#!/usr/bin/env bash
# What the client runs of the lines that every part repeats, through the real clients.
#
#   client_commands.sh SPLITTER
#
# A client command riding along on a setting's line («SET @a = 1 \! cmd», «\connect db \! cmd»)
# runs once when the dump is imported whole: each case's dump appends its name to a log with
# «\!», is split at the smallest maximum into several parts, and the parts are imported one after
# another, each in its own session of the mariadb client or of psql (-X -v ON_ERROR_STOP=1). The
# log must then hold the name once, as after the whole dump, and the rows built must be the same.
# psql's variables set with \set are replayed: a later part still reads them.
#
# Starts a private MariaDB server and a private PostgreSQL cluster (unix sockets, no TCP).
# Exits 1 when a case fails. HALVORIX_CLIENT_COMMANDS_KEEP=1 keeps the temporary folder.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 SPLITTER (an executable halvorix-split)" >&2
  exit 2
fi
splitter=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8
unset PGOPTIONS PGCLIENTENCODING PGDATABASE PGUSER PGHOST PGHOSTADDR PGPORT PGSERVICE PSQLRC

tmp_root=${TMPDIR:-/tmp}
if [ ${#tmp_root} -gt 50 ]; then tmp_root=/tmp; fi
if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$tmp_root"; then
  tmp_root=/tmp
fi
work=$(mktemp -d "$tmp_root/halvorix-cc.XXXXXX") || exit 1
chmod 755 "$work"

# shellcheck source=privatemariadb.sh
. "$here/privatemariadb.sh"
# shellcheck source=privatepostgresql.sh
. "$here/privatepostgresql.sh"

cleanup() {
  stop_private_mariadb
  stop_private_postgresql
  if [ "${HALVORIX_CLIENT_COMMANDS_KEEP:-0}" = 1 ]; then
    echo "client_commands: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "client_commands: $*" >&2
  exit 1
}

mkdir -p "$work/my"
start_private_mariadb "$work/my"
start_private_postgresql "$work/pg" postgres
mariadb=(mariadb --no-defaults --socket="$socket" -uroot)
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$pg_socket_dir" -U postgres)

filler=$(printf "%0600d" 0)
failures=0

# Three statements of 600 bytes: at the smallest maximum each is a part of its own.
fill() {
  local i
  for i in 1 2 3; do echo "INSERT INTO t VALUES ($i, '$filler');"; done
}

fail() {
  echo "client_commands: $1: $2" >&2
  failures=$((failures + 1))
}

# run_case NAME CLIENT DUMP: CLIENT is «my» or «pg». Imports DUMP whole into a fresh database,
# then its parts, and compares the log of «\!» and the rows.
run_case() {
  local name=$1 client=$2 dump=$3 dir=$work/$1
  mkdir -p "$dir"
  printf '%s' "$dump" >"$dir/$name.sql"
  "$splitter" -q -s 1001 -o "$dir/parts" "$dir/$name.sql" >"$dir/split.log" 2>&1 ||
    { fail "$name" "the split failed: $(cat "$dir/split.log")"; return; }
  local parts
  parts=$(find "$dir/parts" -name "${name}_*.sql" | sort -V)
  [ "$(echo "$parts" | wc -l)" -ge 3 ] || { fail "$name" "fewer than 3 parts"; return; }
  local whole each
  for how in whole parts; do
    : >"$work/ran.log"
    if [ "$client" = my ]; then
      "${mariadb[@]}" -e "DROP DATABASE IF EXISTS cc; CREATE DATABASE cc" || die "mariadb failed"
      if [ "$how" = whole ]; then
        "${mariadb[@]}" cc <"$dir/$name.sql" >"$dir/$how.out" 2>&1 || { fail "$name" "the dump fails: $(cat "$dir/$how.out")"; return; }
      else
        for p in $parts; do
          "${mariadb[@]}" cc <"$p" >>"$dir/$how.out" 2>&1 || { fail "$name" "$(basename "$p") fails: $(cat "$dir/$how.out")"; return; }
        done
      fi
      "${mariadb[@]}" -N cc -e "SELECT a, b FROM t ORDER BY a" >"$dir/$how.rows" 2>&1
    else
      "${psql[@]}" -d postgres -c "DROP DATABASE IF EXISTS cc" -c "CREATE DATABASE cc" >/dev/null || die "psql failed"
      if [ "$how" = whole ]; then
        "${psql[@]}" -d cc -f "$dir/$name.sql" >"$dir/$how.out" 2>&1 || { fail "$name" "the dump fails: $(cat "$dir/$how.out")"; return; }
      else
        for p in $parts; do
          "${psql[@]}" -d cc -f "$p" >>"$dir/$how.out" 2>&1 || { fail "$name" "$(basename "$p") fails: $(cat "$dir/$how.out")"; return; }
        done
      fi
      "${psql[@]}" -d cc -At -c "SELECT a, b FROM t ORDER BY a" >"$dir/$how.rows" 2>&1
    fi
    cp "$work/ran.log" "$dir/$how.ran"
  done
  whole=$(cat "$dir/whole.ran")
  each=$(cat "$dir/parts.ran")
  [ "$whole" = "$each" ] || fail "$name" "the dump ran «$(echo $whole)», its parts «$(echo $each)»"
  cmp -s "$dir/whole.rows" "$dir/parts.rows" || fail "$name" "the parts built other rows: $(diff "$dir/whole.rows" "$dir/parts.rows" | head -5)"
  [ $failures -gt 0 ] || echo "client_commands: $name: ok (ran «$(echo $whole)» both ways)"
}

log=$work/ran.log
my_table="CREATE TABLE t (a INT PRIMARY KEY, b TEXT);"
pg_table="CREATE TABLE t (a integer PRIMARY KEY, b text);"

# The mysql client: «\!» takes the rest of the line, its delimiter too, or in a versioned comment
# the line up to the comment's end (the shell gets the whole line: «||» keeps the rest from running).
run_case my-set my "-- MariaDB dump
SET @a = 10 \\! echo my-set >> $log
;
$my_table
$(fill)
INSERT INTO t VALUES (@a, 'a');
"
run_case my-versioned my "-- MariaDB dump
/*!40101 SET @a = 20 \\! echo my-versioned >> $log || */;
$my_table
$(fill)
INSERT INTO t VALUES (@a, 'a');
"
# psql: a backslash command in a statement takes the rest of its line; one after a command's
# arguments ends them.
run_case pg-set pg "SET work_mem = 65536 \\! echo pg-set >> $log
;
$pg_table
$(fill)
INSERT INTO t VALUES (4, current_setting('work_mem'));
"
run_case pg-reset pg "SET work_mem = 65536;
RESET work_mem \\! echo pg-reset >> $log
;
$pg_table
$(fill)
"
run_case pg-set-config pg "SELECT pg_catalog.set_config('search_path', 'public', false) \\! echo pg-set-config >> $log
;
$pg_table
$(fill)
"
run_case pg-encoding pg "\\encoding UTF8 \\! echo pg-encoding >> $log
$pg_table
$(fill)
"
run_case pg-connect pg "\\connect cc \\! echo pg-connect >> $log
$pg_table
$(fill)
"
# psql's variables: \set is replayed, the latest value of each; \gset sets them from a query,
# replayed too (and warned about).
run_case pg-set-variable pg "\\set tag 'first'
\\set tag 'hello'
\\set n 40
$pg_table
$(fill)
INSERT INTO t VALUES (:n, :'tag');
"
run_case pg-gset pg "-- PostgreSQL database dump
SELECT 50 AS answer \\gset
$pg_table
$(fill)
INSERT INTO t VALUES (:answer, 'x');
"

[ $failures -eq 0 ] || die "$failures of the cases failed"
echo "client_commands: every case ran as the whole dump does"
