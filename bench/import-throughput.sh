#!/usr/bin/env bash
# The import of a whole split set through Adminer, timed against the split that made it: a
# halvorix-gendump dump of --mib MiB, split with --gzip at 2 MB, imported by halvorix-import
# through Debian's Adminer under PHP's built-in server (upload limit 2 MB) into a private MariaDB
# server, and for comparison the mariadb client's import of the whole dump into the same server.
#
#   bench/import-throughput.sh [--mib 1024] [--size 2M] [--build DIR] [--dir DIR] [--plain]
#
# Prints the split's time, the import's time, parts and MiB/s of each, and the client's time.
# Needs what tests/webimport needs (scripts/install-deps). The dump goes to DIR (bench-out).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
mib=1024 size=2M build=$root/build dir=$root/bench-out gzip=(--gzip)
while [ $# -gt 0 ]; do
  case $1 in
    --mib) mib=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --plain) gzip=(); shift ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
split=$build/src/cli/halvorix-split importer=$build/src/cli/halvorix-import
gendump=$build/bench/halvorix-gendump
for tool in "$split" "$importer" "$gendump"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first" >&2; exit 1; }
done
die() { echo "import-throughput: $*" >&2; exit 1; }
mkdir -p "$dir"
dump=$dir/import-${mib}MiB.sql
# MariaDB has no utf8mb4_0900_ai_ci, MySQL 8's collation that the generator writes.
[ -f "$dump" ] || "$gendump" --size "${mib}MiB" --seed 1 -o /dev/stdout |
  sed 's/utf8mb4_0900_ai_ci/utf8mb4_general_ci/g' >"$dump"
work=$(mktemp -d /tmp/halvorix-import-bench.XXXXXX)
php_pid=""
# shellcheck source=../tests/roundtrip/privatemariadb.sh
. "$root/tests/roundtrip/privatemariadb.sh"
cleanup() {
  [ -n "$php_pid" ] && kill "$php_pid" 2>/dev/null
  stop_private_mariadb
  rm -rf "$work"
}
trap cleanup EXIT
start_private_mariadb "$work" --innodb-buffer-pool-size=1G --innodb-flush-log-at-trx-commit=0 \
  --innodb-doublewrite=0 --max-allowed-packet=64M --innodb-log-file-size=512M
root_client=(mariadb --no-defaults --socket="$socket" -uroot)
"${root_client[@]}" -e "CREATE USER bench@localhost IDENTIFIED BY 'bench';
                        GRANT ALL PRIVILEGES ON *.* TO bench@localhost"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
php -S "127.0.0.1:$port" -t /usr/share/adminer -d upload_max_filesize=2M -d post_max_size=8M \
  -d memory_limit=512M -d max_execution_time=600 -d mysqli.default_socket="$socket" \
  -d display_errors=0 >"$work/php.log" 2>&1 &
php_pid=$!
sleep 1

now() { date +%s.%N; }
t0=$(now)
"$split" -q "${gzip[@]}" -s "$size" -o "$work/set" "$dump"
t1=$(now)
parts=$(find "$work/set" -name 'import-*_*' | wc -l)
database=$(grep -m1 -o 'CREATE DATABASE[^;]*`[^`]*`' "$dump" | grep -o '`[^`]*`' | tr -d '`' || true)
db_option=()
if [ -z "$database" ]; then
  database=bench
  "${root_client[@]}" -e "CREATE DATABASE bench"
  db_option=(--database bench)
fi
t2=$(now)
HALVORIX_PASSWORD=bench "$importer" -q --url "http://127.0.0.1:$port/adminer.php" --user bench \
  "${db_option[@]}" "$work/set"
t3=$(now)
"${root_client[@]}" -e "DROP DATABASE \`$database\`; CREATE DATABASE \`$database\`"
t4=$(now)
"${root_client[@]}" "$database" <"$dump"
t5=$(now)
awk -v mib="$mib" -v parts="$parts" -v s="$(echo "$t1 - $t0" | bc)" -v i="$(echo "$t3 - $t2" | bc)" \
  -v c="$(echo "$t5 - $t4" | bc)" 'BEGIN {
    printf "split:  %8.2f s  %8.1f MiB/s  %d parts\n", s, mib / s, parts
    printf "import: %8.2f s  %8.1f MiB/s  (%.0f x the split)\n", i, mib / i, i / s
    printf "client: %8.2f s  %8.1f MiB/s  (the mariadb client, the whole dump at once)\n", c, mib / c
  }'
