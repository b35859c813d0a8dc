#!/usr/bin/env bash
# Web-import round trip: the part files uploaded one by one through Adminer and phpMyAdmin.
#
#   webimport.sh SPLITTER [IMPORTER]
#
# With IMPORTER (an executable halvorix-import), runs the cases of importcases.sh instead: the
# parts imported by halvorix-import through the same servers. With --window TEST (the window's
# import test, tests/ui/importdialog_test), runs the cases of windowcases.sh: the window's import
# dialog driven through them.
#
# Starts a private MariaDB server and, on 127.0.0.1, PHP's built-in server for Debian's adminer
# and phpmyadmin packages with an upload limit of 2 MB (upload_max_filesize=2M, post_max_size=8M).
# Loads library.sql, dumps it with mariadb-dump (DROP DATABASE in front, routines, triggers,
# events), imports the whole dump with the mariadb client (--comments, so that the bodies keep
# their comments, as the web tools keep them) for the reference, then for every case splits the
# dump with SPLITTER, drops the database, uploads every part through the tool's import form as a
# browser does (webimport.py, logged in as a user of the test's own) and compares the database
# with the reference: row counts, CHECKSUM TABLE and SHOW CREATE of every object.
#
# The last case uploads through phpMyAdmin with its "Enable foreign key checks" box ticked, as it
# is by default, and must fail at a foreign key (error 1452, or 1005 for a table made before the
# one it refers to): parts of few statements are run one statement at a time with the checks
# switched on before each, and the dump writes children before their parents.
#
# Prints one line per case and exits 1 when any case does not come out as expected. Set
# HALVORIX_WEBIMPORT_KEEP=1 to keep the temporary folder (dumps, parts, logs).
set -uo pipefail

window_test=""
if [ $# -eq 3 ] && [ "$2" = --window ] && [ -x "$3" ]; then
  window_test=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
  set -- "$1"
fi
if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1" ] || { [ $# -eq 2 ] && [ ! -x "$2" ]; }; then
  echo "usage: $0 SPLITTER [IMPORTER | --window TEST] (executables halvorix-split and" \
    "halvorix-import, or the window's import test)" >&2
  exit 2
fi
splitter=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
importer=""
[ $# -eq 2 ] && importer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C

die() {
  echo "webimport: $*" >&2
  exit 1
}

for path in /usr/share/adminer/adminer.php /usr/share/phpmyadmin/index.php; do
  [ -f "$path" ] || die "$path not found (Debian packages adminer and phpmyadmin)"
done
command -v php >/dev/null 2>&1 || die "php not found (Debian packages php-cli and php-mysql)"
php -r 'exit(extension_loaded("mysqli") ? 0 : 1);' || die "PHP has no mysqli (Debian package php-mysql)"

tmp_root=${TMPDIR:-/tmp}
if [ ${#tmp_root} -gt 60 ]; then tmp_root=/tmp; fi
work=$(mktemp -d "$tmp_root/halvorix-webimport.XXXXXX") || exit 1
php_pids=()

# shellcheck source=../roundtrip/privatemariadb.sh
. "$here/../roundtrip/privatemariadb.sh"

cleanup() {
  local pid
  for pid in "${php_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  stop_private_mariadb
  if [ "${HALVORIX_WEBIMPORT_KEEP:-0}" = 1 ]; then
    echo "webimport: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_private_mariadb "$work" --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci \
  --innodb-buffer-pool-size=128M --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 \
  --max-allowed-packet=64M

root=(mariadb --no-defaults --socket="$socket" -uroot)
query=(mariadb --no-defaults --socket="$socket" -uroot --default-character-set=utf8mb4 --batch --skip-column-names)
"${root[@]}" -e "CREATE USER webtest@localhost IDENTIFIED BY 'web-import-test';
                 GRANT ALL PRIVILEGES ON *.* TO webtest@localhost WITH GRANT OPTION;" ||
  die "could not create the test's user"

# --- the web servers ------------------------------------------------------------------------------

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# start_php NAME DOCROOT [UPLOAD LIMIT [PHP OPTION...]]: PHP's built-in server with the upload
# limits of a typical host (2M), at the URL it sets in url_NAME; the tools reach the server
# through mysqli's default socket.
start_php() {
  local port name=$1 docroot=$2 limit=${3:-2M}
  shift 2
  [ $# -gt 0 ] && shift
  port=$(free_port)
  php -S "127.0.0.1:$port" -t "$docroot" -d upload_max_filesize="$limit" -d post_max_size=8M "$@" \
    -d memory_limit=512M -d max_execution_time=600 -d mysqli.default_socket="$socket" \
    -d display_errors=0 -d log_errors=1 -d error_log="$work/$name-php.log" \
    >"$work/$name-server.log" 2>&1 &
  php_pids+=($!)
  for _ in $(seq 1 100); do
    if python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null; then
      printf -v "url_$name" '%s' "http://127.0.0.1:$port"
      return 0
    fi
    sleep 0.1
  done
  cat "$work/$name-server.log" >&2
  die "PHP's server for $name did not start"
}
start_php adminer /usr/share/adminer
# Every request's peak of memory, as PHP counts it against memory_limit, logged at its end.
cat >"$work/peak.php" <<PHP
<?php
register_shutdown_function(function () {
  file_put_contents('$work/peak.log', memory_get_peak_usage() . "\\n", FILE_APPEND);
});
PHP
start_php phpmyadmin /usr/share/phpmyadmin 2M -d auto_prepend_file="$work/peak.php"

# --- the dump and its reference -------------------------------------------------------------------

"${root[@]}" --comments --default-character-set=utf8mb4 <"$here/library.sql" >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; die "library.sql did not load"; }
mariadb-dump --no-defaults --socket="$socket" -uroot --add-drop-database --routines --triggers \
  --events --databases library >"$work/library.sql" 2>"$work/dump.log" ||
  { cat "$work/dump.log" >&2; die "mariadb-dump failed"; }

# fingerprint: one line per fact of the library database, in a fixed order.
fingerprint() {
  local t kind name
  "${query[@]}" -e "SHOW CREATE DATABASE library" | cut -f2-
  while IFS=$'\t' read -r t kind; do
    if [ "$kind" = VIEW ]; then
      "${query[@]}" -e "SHOW CREATE VIEW library.\`$t\`" | cut -f1-2
      continue
    fi
    "${query[@]}" -e "SHOW CREATE TABLE library.\`$t\`"
    "${query[@]}" -e "SELECT '$t', COUNT(*) FROM library.\`$t\`"
    "${query[@]}" -e "CHECKSUM TABLE library.\`$t\`"
  done < <("${query[@]}" -e "SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES
                              WHERE TABLE_SCHEMA = 'library' ORDER BY TABLE_NAME")
  while IFS=$'\t' read -r kind name; do
    "${query[@]}" -e "SHOW CREATE $kind library.\`$name\`"
  done < <("${query[@]}" -e "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM information_schema.ROUTINES
                              WHERE ROUTINE_SCHEMA = 'library'
                             UNION ALL SELECT 'EVENT', EVENT_NAME FROM information_schema.EVENTS
                              WHERE EVENT_SCHEMA = 'library' ORDER BY 1, 2")
  # SHOW CREATE TRIGGER tells when the trigger was made: everything else of it.
  "${query[@]}" -e "SELECT TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_ORDER,
                           ACTION_STATEMENT, ACTION_TIMING, SQL_MODE, DEFINER, CHARACTER_SET_CLIENT,
                           COLLATION_CONNECTION, DATABASE_COLLATION
                      FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = 'library'
                     ORDER BY TRIGGER_NAME"
}

"${root[@]}" -e "DROP DATABASE library"
"${root[@]}" --comments <"$work/library.sql" >"$work/reference.log" 2>&1 ||
  { cat "$work/reference.log" >&2; die "the mariadb client did not import the whole dump"; }
fingerprint >"$work/reference.txt"
grep -q "a dash comment; with" "$work/reference.txt" ||
  die "the reference lost the comments of the routines' bodies"

# --- the cases ------------------------------------------------------------------------------------

failures=0
if [ -n "$window_test" ]; then
  # shellcheck source=windowcases.sh
  . "$here/windowcases.sh"
  [ $failures -eq 0 ] || die "$failures of the window's cases failed"
  exit 0
fi
if [ -n "$importer" ]; then
  # shellcheck source=importcases.sh
  . "$here/importcases.sh"
  [ $failures -eq 0 ] || die "$failures of the import cases failed"
  exit 0
fi
# run_case NAME TOOL SIZE GZIP(0|1) FK(on|off) EXPECT(ok|fk-error)
run_case() {
  local name=$1 tool=$2 size=$3 gzip=$4 fk=$5 expect=$6
  local out=$work/$name url gz=() parts=() p started outcome
  [ "$gzip" = 1 ] && gz=(--gzip)
  "$splitter" -q "${gz[@]}" -s "$size" -o "$out" "$work/library.sql" >"$out.split.log" 2>&1 ||
    { echo "FAIL $name: the split failed"; cat "$out.split.log"; failures=$((failures + 1)); return; }
  for p in "$out"/library_*.sql*; do
    if [ "$(stat -c %s "$p")" -gt 2097152 ]; then
      echo "FAIL $name: $(basename "$p") is over the upload limit"; failures=$((failures + 1)); return
    fi
    parts+=("$p")
  done
  "${root[@]}" -e "DROP DATABASE IF EXISTS library"
  url=$url_adminer
  [ "$tool" = phpmyadmin ] && url=$url_phpmyadmin
  started=$SECONDS
  python3 "$here/webimport.py" --fk-checks "$fk" "$tool" "$url" webtest web-import-test \
    "${parts[@]}" >"$out.import.log" 2>&1
  outcome=$?
  if [ "$expect" = fk-error ]; then
    # Rows before their parents' (#1452), or a table made before the one it refers to (#1005).
    if [ $outcome -eq 1 ] && grep -Eiq "^error .*#(1452|1005) - .*foreign key" "$out.import.log"; then
      echo "ok   $name: ${#parts[@]} parts, refused as expected: $(grep "^error" "$out.import.log" | cut -c1-160)"
    else
      echo "FAIL $name: expected phpMyAdmin to stop at a foreign key"; cat "$out.import.log"
      failures=$((failures + 1))
    fi
    return
  fi
  if [ $outcome -ne 0 ]; then
    echo "FAIL $name: the upload failed"; cat "$out.import.log"; failures=$((failures + 1)); return
  fi
  fingerprint >"$out.txt"
  if ! diff -q "$work/reference.txt" "$out.txt" >/dev/null; then
    echo "FAIL $name: the database differs from the whole dump's import"
    diff "$work/reference.txt" "$out.txt" | cut -c1-300 | head -20
    failures=$((failures + 1))
    return
  fi
  echo "ok   $name: ${#parts[@]} parts in $((SECONDS - started)) s, identical to the whole dump's import"
}

echo "webimport: the dump holds $(stat -c %s "$work/library.sql") bytes"
run_case adminer-2M adminer 2M 0 on ok
run_case adminer-2M-gzip adminer 2M 1 on ok
run_case phpmyadmin-2M phpmyadmin 2M 0 off ok
run_case phpmyadmin-2M-gzip phpmyadmin 2M 1 off ok
run_case adminer-96K adminer 96K 0 on ok
run_case phpmyadmin-96K phpmyadmin 96K 0 off ok
run_case phpmyadmin-2M-fk-ticked phpmyadmin 2M 0 on fk-error

# --- a compressible dump in gzip parts for phpMyAdmin -----------------------------------------------

# Rows of some forty bytes of repeated text compress more than tenfold, and a gzip part of 2 MB
# then holds some 20 MB of SQL. phpMyAdmin runs a part of fewer than 50 statements (here, of
# mariadb-dump --compact's INSERTs of 1 MB) through its SQL page, which holds and parses every
# statement of it: about 150 MiB of memory for 12 MiB of such rows, more than PHP's default
# memory_limit of 128M, which a shared host keeps it from lifting (phpMyAdmin lifts it where it
# may). Split for phpMyAdmin, every part holds at most 4 MiB of SQL, every upload stays within
# 128 MiB, and the database equals the whole dump's import; the same dump split without the bound
# has a part whose upload takes more.
limit128=$((128 << 20))
peak_of_log() { sort -g "$work/peak.log" | tail -n 1; }
python3 - "$work/bulk-source.sql" <<'PY'
import sys
text = "a highly compressible row of text that r"
with open(sys.argv[1], "w") as f:
    f.write("CREATE DATABASE bulk;\nUSE bulk;\n"
            "CREATE TABLE t (id INT PRIMARY KEY, body VARCHAR(60));\n")
    for s in range(40):
        f.write("INSERT INTO t VALUES " +
                ",".join(f"({i},'{text}{i}')" for i in range(s * 10000, (s + 1) * 10000)) + ";\n")
PY
"${root[@]}" <"$work/bulk-source.sql" || die "the compressible source did not load"
mariadb-dump --no-defaults --socket="$socket" -uroot --compact --add-drop-database --databases bulk \
  >"$work/bulk.sql" 2>"$work/bulk-dump.log" || { cat "$work/bulk-dump.log" >&2; die "mariadb-dump failed"; }
bulk_fingerprint() { "${query[@]}" -e "SELECT COUNT(*) FROM bulk.t; CHECKSUM TABLE bulk.t"; }
bulk_reference=$(bulk_fingerprint)
# sql_of_parts DIR: the largest SQL of a gzip part there, in bytes.
largest_sql() {
  local p most=0 n
  for p in "$1"/bulk_*.sql.gz; do
    n=$(gzip -dc "$p" | wc -c)
    [ "$n" -gt "$most" ] && most=$n
  done
  echo "$most"
}
bulk_case() {
  local out=$work/bulk-phpmyadmin parts most peak started=$SECONDS
  "$splitter" -q --for phpmyadmin --gzip -s 2M -o "$out" "$work/bulk.sql" >"$out.split.log" 2>&1 ||
    { echo "FAIL phpmyadmin-compressible: the split failed"; cat "$out.split.log"; failures=$((failures + 1)); return; }
  parts=("$out"/bulk_*.sql.gz)
  most=$(largest_sql "$out")
  if [ "$most" -gt $((4 << 20)) ]; then
    echo "FAIL phpmyadmin-compressible: a part holds $most bytes of SQL"; failures=$((failures + 1)); return
  fi
  "${root[@]}" -e "DROP DATABASE IF EXISTS bulk"
  : >"$work/peak.log"
  if ! python3 "$here/webimport.py" --fk-checks off phpmyadmin "$url_phpmyadmin" webtest \
    web-import-test "${parts[@]}" >"$out.import.log" 2>&1; then
    echo "FAIL phpmyadmin-compressible: the upload failed"; cat "$out.import.log"; failures=$((failures + 1)); return
  fi
  peak=$(peak_of_log)
  if [ "$peak" -ge $limit128 ]; then
    echo "FAIL phpmyadmin-compressible: an upload took $peak bytes of PHP's memory"; failures=$((failures + 1)); return
  fi
  if [ "$(bulk_fingerprint)" != "$bulk_reference" ]; then
    echo "FAIL phpmyadmin-compressible: the table differs from the whole dump's import"
    failures=$((failures + 1)); return
  fi
  echo "ok   phpmyadmin-compressible: ${#parts[@]} parts of at most $most bytes of SQL in $((SECONDS - started)) s, at most $peak bytes of PHP's memory, identical to the whole dump's import"
  # The parts that the bound replaces: a gzip part of the same dump, unbound.
  out=$work/bulk-unbound
  "$splitter" -q --gzip -s 2M -o "$out" "$work/bulk.sql" >"$out.split.log" 2>&1 ||
    { echo "FAIL phpmyadmin-compressible-unbound: the split failed"; failures=$((failures + 1)); return; }
  parts=("$out"/bulk_*.sql.gz)
  most=$(gzip -dc "${parts[0]}" | wc -c)
  "${root[@]}" -e "DROP DATABASE IF EXISTS bulk"
  : >"$work/peak.log"
  python3 "$here/webimport.py" --fk-checks off phpmyadmin "$url_phpmyadmin" webtest \
    web-import-test "${parts[0]}" >"$out.import.log" 2>&1
  peak=$(peak_of_log)
  if [ "$peak" -lt $limit128 ]; then
    echo "FAIL phpmyadmin-compressible-unbound: its first part of $most bytes of SQL took only $peak bytes"
    cat "$out.import.log" "$work/peak.log"
    failures=$((failures + 1)); return
  fi
  echo "ok   phpmyadmin-compressible-unbound: ${#parts[@]} parts, the first of $most bytes of SQL takes $peak bytes of PHP's memory, over 128M"
}
bulk_case

[ $failures -eq 0 ] || die "$failures of the cases failed"
