#!/usr/bin/env bash
# How much SQL one part may hold for phpMyAdmin and Adminer as Debian packages them, under PHP's
# default memory_limit: a compressible dump (multi-row INSERTs of about 1 MB, rows of repeated
# text) of each size of SQL, gzip-compressed into one file well under the 2 MB upload limit, is
# uploaded through each tool's import page (tests/webimport/webimport.py, PHP's built-in server,
# a private MariaDB server), and the rows in the table are counted.
#
#   bench/web-sql-bound.sh [--sizes '4 8 16 24 32 48'] [--memory 128M] [--tools 'phpmyadmin adminer']
#                          [--row BYTES] [--statement BYTES]
#
# --row: the text of each row (default 224 bytes); --statement: the bytes of each INSERT (default
# 1 MiB; with a statement of one row, the dump of mysqldump --skip-extended-insert).
#
# Prints per tool and size (MiB of SQL) the compressed size, whether every row came in, and the
# most memory one request of that import took as PHP counts it against memory_limit
# (memory_get_peak_usage, logged at each request's end by a file PHP runs before the tool's).
# A dump of fewer than 50 statements is what phpMyAdmin runs through its SQL page, holding and
# parsing every statement (with more, it streams them in constant memory): a part of few large
# INSERTs, as a gzip part of compressible rows is.
# phpMyAdmin's import lifts memory_limit (its MemoryLimit setting, -1 by default), and Adminer's
# raises it to what the query needs, so that only a server that keeps the limit from being raised
# (php_admin_value of PHP-FPM, as shared hosts set it) stops them, where this peak passes it.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sizes="4 8 16 24 32 48" memory=128M tools="phpmyadmin adminer" row=224 statement=1048576
while [ $# -gt 0 ]; do
  case $1 in
    --sizes) sizes=$2; shift 2 ;;
    --memory) memory=$2; shift 2 ;;
    --tools) tools=$2; shift 2 ;;
    --row) row=$2; shift 2 ;;
    --statement) statement=$2; shift 2 ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
die() { echo "web-sql-bound: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/halvorix-sqlbound.XXXXXX) || exit 1
php_pids=()
# shellcheck source=../tests/roundtrip/privatemariadb.sh
. "$root/tests/roundtrip/privatemariadb.sh"
cleanup() {
  local pid
  for pid in "${php_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  stop_private_mariadb
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

start_private_mariadb "$work" --innodb-buffer-pool-size=256M --innodb-flush-log-at-trx-commit=0 \
  --max-allowed-packet=64M
db=(mariadb --no-defaults --socket="$socket" -uroot --batch --skip-column-names)
"${db[@]}" -e "CREATE USER webtest@localhost IDENTIFIED BY 'web-import-test';
               GRANT ALL PRIVILEGES ON *.* TO webtest@localhost;" || die "could not create the user"

cat > "$work/peak.php" <<PHP
<?php
register_shutdown_function(function () {
  file_put_contents('$work/peak.log', memory_get_peak_usage() . "\\n", FILE_APPEND);
});
PHP
declare -A url
for tool in $tools; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  docroot=/usr/share/$tool
  php -S "127.0.0.1:$port" -t "$docroot" -d upload_max_filesize=2M -d post_max_size=8M \
    -d memory_limit="$memory" -d max_execution_time=600 -d mysqli.default_socket="$socket" \
    -d auto_prepend_file="$work/peak.php" -d display_errors=0 -d log_errors=1 -d error_log="$work/$tool-php.log" >"$work/$tool.log" 2>&1 &
  php_pids+=($!)
  for _ in $(seq 1 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.1
  done
  url[$tool]=http://127.0.0.1:$port
done

# make_dump MIB OUT: about MIB MiB of SQL into OUT; prints its rows.
make_dump() {
  python3 - "$1" "$2" "$row" "$statement" <<'PY'
import sys
mib, out, row, limit = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
text = ("a highly compressible row of text that repeats itself; " * (row // 56 + 1))[:row]
with open(out, "w") as f:
    f.write("DROP DATABASE IF EXISTS bound;\nCREATE DATABASE bound;\nUSE bound;\n"
            "CREATE TABLE t (id INT PRIMARY KEY, body TEXT);\n")
    rows, size, statement = 0, 0, []
    while size < mib << 20:
        statement.append(f"({rows},'{text}{rows}')")
        rows += 1
        size += len(statement[-1]) + 1
        if len(statement) * (len(text) + 12) >= limit:
            f.write("INSERT INTO t VALUES " + ",".join(statement) + ";\n")
            statement = []
    if statement:
        f.write("INSERT INTO t VALUES " + ",".join(statement) + ";\n")
print(rows)
PY
}

printf '%-11s %8s %11s %9s  %s\n' tool "SQL MiB" "gzip bytes" "peak MiB" result
for mib in $sizes; do
  rows=$(make_dump "$mib" "$work/bound.sql") || die "the dump could not be made"
  gzip -9 -c "$work/bound.sql" >"$work/bound.sql.gz"
  gz=$(stat -c %s "$work/bound.sql.gz")
  for tool in $tools; do
    "${db[@]}" -e "DROP DATABASE IF EXISTS bound"
    : > "$work/peak.log"
    python3 "$root/tests/webimport/webimport.py" --fk-checks off "$tool" "${url[$tool]}" webtest \
      web-import-test "$work/bound.sql.gz" >"$work/import.log" 2>&1
    got=$("${db[@]}" -e "SELECT COUNT(*) FROM bound.t" 2>/dev/null || echo 0)
    if [ "$got" = "$rows" ]; then
      result="ok ($rows rows)"
    else
      result="FAILED: $got of $rows rows; $(grep -m1 'error' "$work/import.log" | cut -c1-120)$(grep -m1 'Allowed memory' "$work/$tool-php.log" | cut -c1-100)"
    fi
    peak=$(sort -g "$work/peak.log" | tail -n 1 | awk '{printf "%.1f", $1 / 1048576}')
    printf '%-11s %8s %11s %9s  %s\n' "$tool" "$mib" "$gz" "$peak" "$result"
  done
done
