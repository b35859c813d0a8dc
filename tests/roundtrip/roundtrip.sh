#!/usr/bin/env bash
# Round trip through a real MariaDB server.
#
#   roundtrip.sh SPLITTER
#
# Starts a private server (data directory in a temporary folder, unix socket, no network), loads
# source.sql, dumps the source with mariadb-dump in several variants and writes one upsert dump
# by hand, splits every dump with SPLITTER (halvorix-split) at several maximum sizes, imports the
# part files one after another, each in its own mariadb session with the client's default options,
# into a fresh server state, and compares what they built with the source: tables and their
# definitions, row counts, CHECKSUM TABLE, views, routines, triggers and events.
#
# The gzip columns split with --gzip: every part must be one gzip member that Python's gzip reads,
# is imported with «gzip -dc PART | mariadb», and must stay within the maximum as compressed.
#
# Prints a table of results (variant x size) and exits 1 when any cell is not restored exactly.
# Set HALVORIX_ROUNDTRIP_KEEP=1 to keep the temporary folder (dumps, parts, logs) for inspection,
# HALVORIX_ROUNDTRIP_VARIANTS to a list of variant names to run only those.
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1" ]; then
  echo "usage: $0 SPLITTER [GENDUMP] (an executable halvorix-split, and halvorix-gendump for the run stopped by SIGINT)" >&2
  exit 2
fi
splitter=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
gendump=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

# The client's character set follows the locale; in the C locale it is latin1, like the server's
# own default here. A part file that lacks the dump's SET NAMES then garbles every non-ASCII text
# and the checksums show it.
export LC_ALL=C

for tool in mariadbd mariadb mariadb-dump mariadb-admin mariadb-install-db; do
  if ! command -v "$tool" >/dev/null 2>&1 && [ ! -x "/usr/sbin/$tool" ]; then
    echo "roundtrip: $tool not found (Debian packages mariadb-server and mariadb-client)" >&2
    exit 1
  fi
done
PATH=$PATH:/usr/sbin

# A unix socket path is limited to about 100 bytes: fall back to /tmp when TMPDIR is deep.
tmp_root=${TMPDIR:-/tmp}
if [ ${#tmp_root} -gt 60 ]; then tmp_root=/tmp; fi
work=$(mktemp -d "$tmp_root/halvorix-roundtrip.XXXXXX") || exit 1

# shellcheck source=privatemariadb.sh
. "$here/privatemariadb.sh"
# shellcheck source=cells.sh
. "$here/cells.sh"

cleanup() {
  stop_private_mariadb
  if [ "${HALVORIX_ROUNDTRIP_KEEP:-0}" = 1 ]; then
    echo "roundtrip: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "roundtrip: $*" >&2
  exit 1
}

# --- the server -----------------------------------------------------------------------------------

# The server's time zone is not UTC, so a part that lost the dump's SET TIME_ZONE='+00:00' stores
# every TIMESTAMP shifted. Durability is not needed: no log flush per commit.
start_private_mariadb "$work" --character-set-server=latin1 --collation-server=latin1_swedish_ci \
  --default-time-zone=+05:30 --innodb-buffer-pool-size=128M --innodb-log-file-size=96M \
  --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --max-allowed-packet=64M

# The importing client: default options (no --force, comments stripped as usual), only told where
# the server is.
client=(mariadb --no-defaults --socket="$socket" -uroot)
# The inspecting client: exact bytes, one row per line.
query=(mariadb --no-defaults --socket="$socket" -uroot --default-character-set=utf8mb4 --batch --skip-column-names)
dump=(mariadb-dump --no-defaults --socket="$socket" -uroot)

# --- the source -----------------------------------------------------------------------------------

# The source is loaded with --comments so that routine, trigger and event bodies keep their
# comments in the server and therefore in the dumps.
"${client[@]}" --comments --default-character-set=utf8mb4 <"$here/source.sql" >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; die "loading source.sql failed"; }

# Many stored programs, so that a 64 KiB split must cut the dump's events and routines sections
# (DELIMITER blocks that hold SET statements) in several places.
write_stored_programs() {
  local procedure event steps="" deletes="" i
  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do
    steps+="    SET result = CONCAT(result, '@N@.$i; (a,b) \"q\" ''x''\\\\ -- # /* 😀', \"\\n\"); /* step $i; */"$'\n'
    deletes+="  DELETE FROM audit_log WHERE message = 'tidy @N@.$i; ''never''\\\\' AND id < $i; # keep"$'\n'
  done
  read -r -d '' procedure <<EOF
CREATE PROCEDURE fill_@N@(IN n INT, OUT result TEXT)
  COMMENT 'generated; with a ''quote'
BEGIN
  -- dash comment; END; \$\$ ;;
  # hash comment; /* not opened
  /* block comment; ticket #@N@ -- still inside
     DELIMITER ;
     END; */
  DECLARE k INT DEFAULT 0;
  SET result = '';
  WHILE k < n DO
${steps}    SET k = k + 1; -- next
  END WHILE;
  SELECT COUNT(*) INTO k FROM order_head WHERE remark LIKE '%;%';
END\$\$
EOF
  read -r -d '' event <<EOF
CREATE EVENT tidy_@N@ ON SCHEDULE EVERY 1 HOUR STARTS '2030-01-01 00:00:00' DISABLE
  COMMENT 'tidy @N@; nightly'
DO BEGIN
  -- line comment; in an event
${deletes}  SET @tidied = 'yes; really';
END\$\$
EOF
  {
    echo "USE shop;"
    echo "DELIMITER \$\$"
    for i in $(seq -w 1 30); do echo "${procedure//@N@/$i}"; done
    for i in $(seq -w 1 20); do echo "${event//@N@/$i}"; done
    echo "DELIMITER ;"
  } >"$1"
}
write_stored_programs "$work/programs.sql"
"${client[@]}" --comments --default-character-set=utf8mb4 <"$work/programs.sql" >"$work/programs.log" 2>&1 ||
  { cat "$work/programs.log" >&2; die "loading the generated stored programs failed"; }

# Many small tables. mariadb-dump brackets every CREATE TABLE with SET statements that a part's
# preamble repeats; the preamble must still leave room in a 64 KiB part.
write_many_tables() {
  local i
  echo "CREATE DATABASE many DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"
  echo "USE many;"
  for i in $(seq -w 1 500); do
    echo "CREATE TABLE t$i (id INT PRIMARY KEY, v VARCHAR(20) NULL) ENGINE=InnoDB;"
    echo "INSERT INTO t$i VALUES (1, 'a;b'), (2, NULL), (1$i, 'c''d');"
  done
}
write_many_tables >"$work/many.sql"
"${client[@]}" <"$work/many.sql" >"$work/many.log" 2>&1 ||
  { cat "$work/many.log" >&2; die "loading the many small tables failed"; }

# Hand-written upserts: multi-row INSERT ... ON DUPLICATE KEY UPDATE statements whose rows repeat
# keys (also across the file boundaries of a split) and whose clause depends on the order of the
# rows, a multi-row REPLACE, and plain SET statements that later parts need.
write_upsert_dump() {
  awk 'BEGIN {
    print "-- Hand-written upserts; not from mariadb-dump."
    print "/*!40101 SET NAMES utf8mb4 */;"
    print "SET TIME_ZONE = '\''+00:00'\'';"
    print "SET @step = 3;"
    print "DROP TABLE IF EXISTS `counter`;"
    print "CREATE TABLE `counter` (id INT NOT NULL PRIMARY KEY, hits INT NOT NULL, label VARCHAR(400) NOT NULL,"
    print "  seen TIMESTAMP NULL, extra JSON NULL) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"
    print "INSERT INTO `counter` VALUES"
    n = 3000
    for (i = 1; i <= n; i++)
      printf "(%d,%d,'\''first; %d, ''quoted'' -- # /* 😀 漢字'\'','\''2024-03-31 01:%02d:%02d'\'',%s)%s\n",
        i, i % 7, i, i % 60, (i * 7) % 60, (i % 4 == 0 ? "NULL" : "'\''{\"k\": \"v;" i "\"}'\''"), (i < n ? "," : ";")
    print "INSERT INTO `counter` (id, hits, label, seen) VALUES"
    n = 5000
    for (i = 1; i <= n; i++)
      printf "(%d,%d,'\''again (%d), \"x\\\\y\"; ok'\'','\''2024-10-27 02:%02d:00'\'')%s\n",
        1 + (i * 7) % 4000, i % 5 + 1, i, i % 60, (i < n ? "," : "")
    print "ON DUPLICATE KEY UPDATE hits = hits * 2 + VALUES(hits) + @step,"
    print "  label = RIGHT(CONCAT(label, '\''|'\'', VALUES(label)), 400), seen = VALUES(seen);"
    print "REPLACE INTO `counter` (id, hits, label) VALUES"
    n = 800
    for (i = 1; i <= n; i++)
      printf "(%d,%d,'\''replaced %d; (a),(b)'\'')%s\n", 3500 + i, i, i, (i < n ? "," : ";")
    print "INSERT INTO `counter` (id, hits, label) VALUES (1,100,'\''single; row'\'') ON DUPLICATE KEY UPDATE hits = hits + 1;"
    print "INSERT INTO `counter` (id, hits, label) VALUES (2,1,'\''a'\''),(99999,5,'\''new'\'')"
    print "  ON DUPLICATE KEY UPDATE label = CONCAT(label, '\'';'\'', VALUES(label));"
  }' >"$1"
}
write_upsert_dump "$work/upsert.sql"
"${client[@]}" upsert <"$work/upsert.sql" >"$work/upsert.log" 2>&1 ||
  { cat "$work/upsert.log" >&2; die "loading the upsert dump failed"; }

# Hand-written dumps of session state that every part must carry: roles (as mariadb-dump
# --system=users sets, drops and restores them), variables that SELECT sets. Each holds enough
# rows to be cut at 64 KiB, and its rows read the state.
# rows_of TABLE FROM TO EXPRESSION: one INSERT of rows (id, EXPRESSION, padding).
rows_of() {
  e=$4 awk -v t="$1" -v from="$2" -v to="$3" 'BEGIN {
    e = ENVIRON["e"]
    printf "INSERT INTO `%s` VALUES\n", t
    for (i = from; i <= to; i++)
      printf "(%d,%s,'\''row %d; padding padding padding padding padding padding padding padding'\'')%s\n",
        i, e, i, (i < to ? "," : ";")
  }'
}
write_session_dumps() {
  {
    echo "/*M!100005 CREATE ROLE IF NOT EXISTS halvorix_import_role */;"
    echo "/*M!100005 GRANT ALL ON set_role.* TO halvorix_import_role */;"
    echo "/*M!100005 GRANT halvorix_import_role TO CURRENT_USER() */;"
    echo "SELECT COALESCE(CURRENT_ROLE(),'NONE') INTO @current_role;"
    echo "/*M!100005 SET ROLE halvorix_import_role */;"
    echo "CREATE TABLE r (id INT PRIMARY KEY, who VARCHAR(80), pad VARCHAR(100));"
    rows_of r 1 1500 "CURRENT_ROLE()"
    echo "/*M!100005 SET ROLE NONE */;"
    echo "/*M!100005 DROP ROLE halvorix_import_role */;"
    rows_of r 1501 3000 "IFNULL(CURRENT_ROLE(),'none')"
    echo "/*M!100203 EXECUTE IMMEDIATE CONCAT('SET ROLE ', @current_role) */;"
  } >"$1/set-role.sql"
  {
    echo "SELECT 'x;label' INTO @label;"
    echo "SELECT @tag := 'tag''d', @n := 7;"
    echo "CREATE TABLE v (id INT PRIMARY KEY, what VARCHAR(80), pad VARCHAR(100));"
    rows_of v 1 1500 "CONCAT_WS('/', @label, @tag, @n)"
    echo "SELECT 'second' INTO @label;"
    rows_of v 1501 3000 "CONCAT_WS('/', @label, @tag, @n)"
  } >"$1/select-into-variables.sql"
  # The mysql client's commands end at the line's end; «use» and «charset» hold for what follows
  # (the client runs in latin1 here: the texts need the charset line).
  {
    echo "CREATE DATABASE IF NOT EXISTS client_commands DEFAULT CHARACTER SET utf8mb4;"
    echo "use client_commands"
    echo "CREATE TABLE u (id INT PRIMARY KEY, what VARCHAR(80), pad VARCHAR(100));"
    echo "charset utf8mb4"
    rows_of u 1 1500 "'Grüße, 漢字'"
    echo "\\u client_commands"
    echo "  USE client_commands"
    rows_of u 1501 3000 "'ñandú'"
  } >"$1/client-commands.sql"
  # sql_mode sets how texts read: under NO_BACKSLASH_ESCAPES «'C:\dir\'» ends at its last quote,
  # under ANSI_QUOTES "…" is a name.
  {
    echo "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_BACKSLASH_ESCAPES' */;"
    echo "CREATE TABLE p (id INT PRIMARY KEY, what VARCHAR(80), pad VARCHAR(100));"
    rows_of p 1 1500 "'C:\\dir\\'"
    echo "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;"
    rows_of p 1501 2200 "'it\\'s; \\\\'"
    echo "SET @@SESSION.sql_mode = 'ANSI_QUOTES';"
    echo 'CREATE TABLE "q" ("id" INT PRIMARY KEY, "what" VARCHAR(80), pad VARCHAR(100));'
    rows_of q 1 1500 "'a \"quoted\" text; it\\'s'"
    echo "SET sql_mode = DEFAULT;"
  } >"$1/sql-mode.sql"
}
mkdir -p "$work/hand"
write_session_dumps "$work/hand"
for f in "$work"/hand/*.sql; do
  db=$(basename "$f" .sql)
  db=${db//-/_}
  "${client[@]}" -e "CREATE DATABASE \`$db\` DEFAULT CHARACTER SET utf8mb4" &&
    "${client[@]}" "$db" <"$f" >"$f.log" 2>&1 || { cat "$f.log" >&2; die "loading $(basename "$f") failed"; }
done

# --- fingerprints ---------------------------------------------------------------------------------

# fingerprint DB ROUTINES(0|1) EVENTS(0|1): one line per fact, in a fixed order, and the rows of
# every table ordered by its primary key (so a diff shows the rows that differ). Lines that hold
# the text of a routine, trigger or event body begin with "body": the importing client strips
# comments from those, so they are compared only between imports of the same dump. A line comment
# leaves its line feed behind in the client but not in the split parts, so bodies are compared with
# every run of whitespace collapsed into one space (words glued together by a dropped comment
# still show). CHECKSUM TABLE reads whatever a VIRTUAL column's buffer holds (it changes after
# FLUSH TABLES), so it is taken only for tables without one; their rows are compared all the same.
collapsed() { echo "REGEXP_REPLACE($1, '[[:space:]]+', ' ')"; }

fingerprint() {
  local db=$1 routines=$2 events=$3 q tables t virtual order
  q="'${db}'"
  # Grouped, not correlated: a correlated subquery on information_schema opens every table again.
  tables=$("${query[@]}" -e "
    SELECT t.TABLE_NAME, IFNULL(c.virtual, 0), IFNULL(k.cols, c.cols)
      FROM information_schema.TABLES t
      LEFT JOIN (SELECT TABLE_NAME, SUM(EXTRA LIKE '%VIRTUAL%') AS virtual,
                        GROUP_CONCAT(ORDINAL_POSITION + 1 ORDER BY ORDINAL_POSITION) AS cols
                   FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = $q GROUP BY TABLE_NAME) c
             ON c.TABLE_NAME = t.TABLE_NAME
      LEFT JOIN (SELECT TABLE_NAME,
                        GROUP_CONCAT(CONCAT('\`', REPLACE(COLUMN_NAME, '\`', '\`\`'), '\`') ORDER BY SEQ_IN_INDEX) AS cols
                   FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = $q AND INDEX_NAME = 'PRIMARY'
                  GROUP BY TABLE_NAME) k
             ON k.TABLE_NAME = t.TABLE_NAME
     WHERE t.TABLE_SCHEMA = $q AND t.TABLE_TYPE = 'BASE TABLE' ORDER BY t.TABLE_NAME") || return 1
  {
    echo "SELECT 'database', SCHEMA_NAME, DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME
            FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = $q;"
    echo "SELECT 'object', TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES
            WHERE TABLE_SCHEMA = $q ORDER BY TABLE_NAME;"
    while IFS=$'\t' read -r t virtual order; do
      [ -n "$t" ] || continue
      t=${t//\`/\`\`}
      echo "SHOW CREATE TABLE \`$db\`.\`$t\`;"
      echo "SELECT 'rows', '$t', COUNT(*) FROM \`$db\`.\`$t\`;"
      [ "$virtual" != 0 ] || echo "CHECKSUM TABLE \`$db\`.\`$t\`;"
      echo "SELECT 'row', r.* FROM \`$db\`.\`$t\` AS r ORDER BY $order;"
    done <<<"$tables"
    echo "SELECT 'view', TABLE_NAME, VIEW_DEFINITION, CHECK_OPTION, IS_UPDATABLE, DEFINER, SECURITY_TYPE,
                 CHARACTER_SET_CLIENT, COLLATION_CONNECTION, ALGORITHM
            FROM information_schema.VIEWS WHERE TABLE_SCHEMA = $q ORDER BY TABLE_NAME;"
    echo "SELECT 'trigger', TRIGGER_NAME, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_ORDER, ACTION_TIMING,
                 SQL_MODE, DEFINER, CHARACTER_SET_CLIENT, COLLATION_CONNECTION, DATABASE_COLLATION
            FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $q ORDER BY TRIGGER_NAME;"
    echo "SELECT 'body', 'trigger', TRIGGER_NAME, $(collapsed ACTION_STATEMENT)
            FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $q ORDER BY TRIGGER_NAME;"
    if [ "$routines" = 1 ]; then
      echo "SELECT 'routine', r.ROUTINE_TYPE, r.ROUTINE_NAME, r.DTD_IDENTIFIER, r.IS_DETERMINISTIC, r.SQL_DATA_ACCESS,
                   r.SECURITY_TYPE, r.SQL_MODE, r.ROUTINE_COMMENT, r.DEFINER, r.CHARACTER_SET_CLIENT,
                   r.COLLATION_CONNECTION, r.DATABASE_COLLATION, p.params
              FROM information_schema.ROUTINES r
              LEFT JOIN (SELECT SPECIFIC_NAME, ROUTINE_TYPE,
                                GROUP_CONCAT(CONCAT_WS(' ', PARAMETER_MODE, PARAMETER_NAME, DTD_IDENTIFIER)
                                             ORDER BY ORDINAL_POSITION SEPARATOR ', ') AS params
                           FROM information_schema.PARAMETERS WHERE SPECIFIC_SCHEMA = $q
                          GROUP BY SPECIFIC_NAME, ROUTINE_TYPE) p
                     ON p.SPECIFIC_NAME = r.ROUTINE_NAME AND p.ROUTINE_TYPE = r.ROUTINE_TYPE
             WHERE r.ROUTINE_SCHEMA = $q ORDER BY r.ROUTINE_TYPE, r.ROUTINE_NAME;"
      echo "SELECT 'body', 'routine', ROUTINE_TYPE, ROUTINE_NAME, $(collapsed ROUTINE_DEFINITION)
              FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = $q ORDER BY ROUTINE_TYPE, ROUTINE_NAME;"
    fi
    if [ "$events" = 1 ]; then
      echo "SELECT 'event', EVENT_NAME, DEFINER, TIME_ZONE, EVENT_TYPE, EXECUTE_AT, INTERVAL_VALUE, INTERVAL_FIELD,
                   SQL_MODE, STARTS, ENDS, STATUS, ON_COMPLETION, EVENT_COMMENT, CHARACTER_SET_CLIENT,
                   COLLATION_CONNECTION, DATABASE_COLLATION
              FROM information_schema.EVENTS WHERE EVENT_SCHEMA = $q ORDER BY EVENT_NAME;"
      echo "SELECT 'body', 'event', EVENT_NAME, $(collapsed EVENT_DEFINITION)
              FROM information_schema.EVENTS WHERE EVENT_SCHEMA = $q ORDER BY EVENT_NAME;"
    fi
  } | "${query[@]}"
}

# --- the variants ---------------------------------------------------------------------------------

# name | databases compared | database the parts run in ("-" for none) | routines | events |
# largest statement or row in bytes, rounded up (a part file may exceed the maximum only to hold
# one) | how the dump is made
variants=(
  "default|shop|shop|0|0|4KB|shop"
  "skip-extended-insert|shop|shop|0|0|4KB|--skip-extended-insert shop"
  "complete-insert-hex-blob|shop|shop|0|0|4KB|--complete-insert --hex-blob shop"
  "routines-triggers-events|shop|shop|1|1|4KB|--routines --triggers --events shop"
  "two-databases|shop archive|-|1|1|4KB|--databases --routines --events shop archive"
  "insert-ignore|shop|shop|0|0|4KB|--insert-ignore shop"
  "big-rows|bigrows|bigrows|0|0|1MB|bigrows"
  "many-tables|many|many|0|0|4KB|many"
  "upsert-by-hand|upsert|upsert|0|0|4KB|"
  "no-autocommit|shop|shop|0|0|4KB|--no-autocommit shop"
  "one-transaction|shop|shop|0|0|4KB|--skip-disable-keys --skip-add-locks shop"
  "server-wide-settings|shop|shop|0|0|4KB|shop"
  "set-role|set_role|set_role|0|0|4KB|"
  "select-into-variables|select_into_variables|select_into_variables|0|0|4KB|"
  "client-commands|client_commands|-|0|0|4KB|"
  "sql-mode|sql_mode|sql_mode|0|0|4KB|"
)
# HALVORIX_ROUNDTRIP_VARIANTS="default big-rows" runs only those (while hunting a fault).
if [ -n "${HALVORIX_ROUNDTRIP_VARIANTS:-}" ]; then
  chosen=()
  for v in "${variants[@]}"; do
    case " $HALVORIX_ROUNDTRIP_VARIANTS " in *" ${v%%|*} "*) chosen+=("$v") ;; esac
  done
  variants=("${chosen[@]}")
fi
sizes=(64KB 256KB 1MB 1GB gzip:64KB gzip:1MB)
size_names=("64 KiB" "256 KiB" "1 MiB" "one part" "64 KiB gz" "1 MiB gz")

mkdir -p "$work/dumps" "$work/expected"
declare -A create_db
for db in shop archive bigrows upsert many set_role select_into_variables client_commands sql_mode; do
  create_db[$db]=$("${query[@]}" -e "SHOW CREATE DATABASE \`$db\`" | cut -f2-) || die "SHOW CREATE DATABASE $db failed"
done

for v in "${variants[@]}"; do
  IFS='|' read -r name dbs _ routines events _ args <<<"$v"
  if [ "$name" = upsert-by-hand ]; then
    cp "$work/upsert.sql" "$work/dumps/$name.sql"
  elif [ -f "$work/hand/$name.sql" ]; then
    cp "$work/hand/$name.sql" "$work/dumps/$name.sql"
  elif [ "$name" = one-transaction ]; then
    # The schema, then all the data in one transaction, as a data-only export writes it: a part
    # that ends inside it must commit what it holds.
    # shellcheck disable=SC2086 # the options are words
    # The triggers come last, as in any dump: they would write rows of their own.
    { "${dump[@]}" --no-data --skip-triggers shop && echo "START TRANSACTION;" &&
      "${dump[@]}" --no-create-info --skip-triggers $args && echo "COMMIT;" &&
      "${dump[@]}" --no-data --no-create-info shop; } >"$work/dumps/$name.sql" \
      2>"$work/dumps/$name.err" || { cat "$work/dumps/$name.err" >&2; die "mariadb-dump $args failed"; }
  elif [ "$name" = server-wide-settings ]; then
    # Settings of the server, not the session: each must run once, where it stands.
    # shellcheck disable=SC2086 # the options are words
    { echo "SET GLOBAL max_connections = 151;" &&
      echo "/*!40101 SET @@GLOBAL.net_buffer_length = 16384 */;" &&
      "${dump[@]}" $args && echo "SET @@GLOBAL.max_connections = 151;"; } >"$work/dumps/$name.sql" \
      2>"$work/dumps/$name.err" || { cat "$work/dumps/$name.err" >&2; die "mariadb-dump $args failed"; }
  else
    # shellcheck disable=SC2086 # the options are words
    "${dump[@]}" $args >"$work/dumps/$name.sql" 2>"$work/dumps/$name.err" ||
      { cat "$work/dumps/$name.err" >&2; die "mariadb-dump $args failed"; }
  fi
  for db in $dbs; do
    fingerprint "$db" "$routines" "$events" || die "fingerprint of the source $db failed"
  done >"$work/expected/$name.source" || die "fingerprint of the source failed"
done

# Drops every database but the system ones, then creates the ones a single-database dump needs.
fresh_state() {
  local dbs drop="" db
  dbs=$("${query[@]}" -e "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME NOT IN
                             ('mysql', 'information_schema', 'performance_schema', 'sys')") || return 1
  for db in $dbs; do drop+="DROP DATABASE \`$db\`;"; done
  for db in "$@"; do drop+="${create_db[$db]};"; done
  [ -z "$drop" ] || "${query[@]}" -e "$drop"
}

# restored_fingerprint DBS ROUTINES EVENTS
restored_fingerprint() {
  local db
  for db in $1; do
    fingerprint "$db" "$2" "$3" || return 1
  done
}

# --- split, import, compare -----------------------------------------------------------------------


# client_error LOG: the client's error line and the start of the statement it echoed before it.
client_error() {
  local error statement
  error=$(grep -m1 '^ERROR' "$1" || tail -n 3 "$1")
  statement=$(sed -n '/^--------------$/,/^--------------$/{/^--------------$/d;p}' "$1" | head -c 300)
  printf '%s' "$error"
  [ -z "$statement" ] || printf '\n  statement: %s' "${statement//$'\n'/$'\n  '}"
}

# The reference for each variant: the whole dump imported in one session. Its fingerprint must
# match the source's (bodies aside: the client strips their comments); the split imports must
# then match it exactly, bodies included.
for v in "${variants[@]}"; do
  IFS='|' read -r name dbs target routines events _ _ <<<"$v"
  started=$SECONDS
  reference_ok[$name]=0
  create=(); [ "$target" = - ] || create=("$target")
  fresh_state "${create[@]}" || die "resetting the server failed"
  run_in=(); [ "$target" = - ] || run_in=("$target")
  if ! "${client[@]}" "${run_in[@]}" <"$work/dumps/$name.sql" >"$work/dumps/$name.whole.log" 2>&1; then
    fail "$name" "whole dump" "the unsplit dump does not import: $(client_error "$work/dumps/$name.whole.log")"
    continue
  fi
  restored_fingerprint "$dbs" "$routines" "$events" >"$work/expected/$name.whole" || die "fingerprint failed"
  if ! diff <(grep -av '^body' "$work/expected/$name.source") <(grep -av '^body' "$work/expected/$name.whole") \
      >"$work/expected/$name.whole.diff"; then
    fail "$name" "whole dump" "the unsplit dump does not rebuild the source:
$(head -c 1500 "$work/expected/$name.whole.diff")"
    continue
  fi
  reference_ok[$name]=1
  echo "roundtrip: $name: the unsplit dump rebuilds the source ($((SECONDS - started)) s)" >&2
done

for v in "${variants[@]}"; do
  IFS='|' read -r name dbs target routines events largest _ <<<"$v"
  [ "${reference_ok[$name]}" = 1 ] || continue
  for i in "${!sizes[@]}"; do
    size=${sizes[$i]} size_name=${size_names[$i]}
    started=$SECONDS
    out=$work/parts/$name/${size/:/-}
    gzip_opt=() ext=.sql
    case $size in gzip:*) size=${size#gzip:} gzip_opt=(--gzip) ext=.sql.gz ;; esac
    mkdir -p "$(dirname "$out")"
    if ! "$splitter" -q "${gzip_opt[@]}" -o "$out" -s "$size" "$work/dumps/$name.sql" >"$out.log" 2>&1; then
      fail "$name" "$size_name" "halvorix-split ${gzip_opt[*]} -s $size failed: $(head -c 600 "$out.log")"
      continue
    fi

    # Part files in numerical order; the numbers must run from 0 without a gap.
    if ! numbered_parts "$out" "$name" "$ext"; then
      fail "$name" "$size_name" "part files missing or not numbered 0..n-1: ${parts[*]:-none}"
      continue
    fi
    if [ "$size" = 1GB ] && [ ${#parts[@]} -ne 1 ]; then
      fail "$name" "$size_name" "expected one part file, got ${#parts[@]}"
      continue
    fi

    # Only a part that holds one statement or row larger than the maximum may exceed it.
    limit=$(bytes "$size")
    [ "$(bytes "$largest")" -le "$limit" ] || limit=$((limit + $(bytes "$largest")))
    mapfile -t oversized < <(cd "$out" && find "${parts[@]}" -size +"${limit}"c -printf '%f (%s bytes)\n')
    if [ ${#oversized[@]} -gt 0 ]; then
      fail "$name" "$size_name" "${#oversized[@]} of ${#parts[@]} part files exceed the maximum of $size, \
though no statement or row needs it; the first: ${oversized[*]:0:3}; the last: ${oversized[-1]}"
      continue
    fi

    # Each a single gzip member, which Python's gzip module reads too.
    if [ "$ext" = .sql.gz ] && ! single_gzip_members "$out" "${parts[@]}" >"$out.python.log"; then
      fail "$name" "$size_name" "not readable by Python as single gzip members: $(head -c 600 "$out.python.log")"
      continue
    fi

    if [ "$name" = server-wide-settings ]; then
      global_lines=$(cd "$out" && gzip -dcf "${parts[@]}" | grep -ci 'SET .*GLOBAL')
      if [ "$global_lines" != 3 ]; then
        fail "$name" "$size_name" "the three server-wide SET statements stand $global_lines times in the parts"
        continue
      fi
    fi

    create=(); [ "$target" = - ] || create=("$target")
    fresh_state "${create[@]}" || die "resetting the server failed"
    run_in=(); [ "$target" = - ] || run_in=("$target")
    import_ok=1
    for n in "${!parts[@]}"; do
      if [ "$ext" = .sql.gz ]; then
        gzip -dc "$out/${parts[$n]}" | "${client[@]}" "${run_in[@]}" >"$out/${parts[$n]}.log" 2>&1
        imported=("${PIPESTATUS[@]}")
        [ "${imported[0]}" = 0 ] && [ "${imported[1]}" = 0 ]
      else
        "${client[@]}" "${run_in[@]}" <"$out/${parts[$n]}" >"$out/${parts[$n]}.log" 2>&1
      fi
      if [ $? -ne 0 ]; then
        fail "$name" "$size_name" "part $n of ${#parts[@]} (${parts[$n]}) fails: $(client_error "$out/${parts[$n]}.log")"
        import_ok=0
        break
      fi
    done
    [ "$import_ok" = 1 ] || continue

    restored_fingerprint "$dbs" "$routines" "$events" >"$out.fingerprint" || die "fingerprint failed"
    if ! diff -a "$work/expected/$name.whole" "$out.fingerprint" >"$out.diff"; then
      fail "$name" "$size_name" "imported without error, but the result differs from the source
(< expected, > restored; first lines):
$(head -c 1500 "$out.diff")"
      continue
    fi
    result["$name|$size_name"]="ok (${#parts[@]})"
    echo "roundtrip: $name at $size_name: ${#parts[@]} parts restored exactly ($((SECONDS - started)) s)" >&2
  done
done

# --- one folder, two runs; compressed input; a run stopped by SIGINT -------------------------------

# import_folder DIR NAME DATABASE: imports DIR/NAME_*.sql in the order the names sort (so that the
# run's numbering is tested too), each file in its own session. Prints how many files it imported,
# or the first failure.
import_folder() {
  local f n=0 run_in=()
  [ "$3" = - ] || run_in=("$3")
  for f in "$1/$2"_*.sql; do
    if ! "${client[@]}" "${run_in[@]}" <"$f" >"$f.log" 2>&1; then
      echo "$(basename "$f") fails: $(client_error "$f.log")"
      return 1
    fi
    n=$((n + 1))
  done
  echo "$n"
}

# extra_check NAME DIR: imports the folder DIR of the default variant and compares it with the
# whole dump's import.
extra_results=()
extra_check() {
  local name=$1 dir=$2 imported
  fresh_state shop || die "resetting the server failed"
  if ! imported=$(import_folder "$dir" default shop); then
    fail "$name" "-" "$imported"
    extra_results+=("$name: FAIL")
    return
  fi
  restored_fingerprint shop 0 0 >"$dir.fingerprint" || die "fingerprint failed"
  if ! diff -a "$work/expected/default.whole" "$dir.fingerprint" >"$dir.diff"; then
    fail "$name" "-" "the folder's $imported parts imported, but differ from the source:
$(head -c 1500 "$dir.diff")"
    extra_results+=("$name: FAIL")
    return
  fi
  extra_results+=("$name: ok ($imported parts)")
}

if [ "${reference_ok[default]:-0}" = 1 ]; then
  # A second run at a larger size into the folder of the first leaves only its own parts.
  out=$work/extra/resplit
  mkdir -p "$out"
  if "$splitter" -q -o "$out" -s 64KB "$work/dumps/default.sql" >"$out.first.log" 2>&1 &&
    "$splitter" -o "$out" -s 1MB "$work/dumps/default.sql" >"$out.log" 2>&1; then
    if grep -q "part files\? of an earlier run from" "$out.log"; then
      extra_check "resplit-into-the-same-folder" "$out"
    else
      fail "resplit-into-the-same-folder" "-" "the second run says nothing of the first: $(head -c 600 "$out.log")"
    fi
  else
    fail "resplit-into-the-same-folder" "-" "halvorix-split failed: $(cat "$out.first.log" "$out.log" | head -c 600)"
  fi

  # Compressed dumps, recognised by their first bytes: gzip through a pipe, zstd from a file.
  out=$work/extra/gzip-stdin
  if gzip -c "$work/dumps/default.sql" | "$splitter" -q --name default -o "$out" -s 256KB - >"$out.log" 2>&1; then
    extra_check "gzip-through-standard-input" "$out"
  else
    fail "gzip-through-standard-input" "-" "halvorix-split failed: $(head -c 600 "$out.log")"
  fi
  out=$work/extra/zstd-file
  zstd -q -c "$work/dumps/default.sql" >"$work/dumps/default.sql.zst" || die "zstd failed"
  if "$splitter" -q -o "$out" -s 256KB "$work/dumps/default.sql.zst" >"$out.log" 2>&1; then
    extra_check "zstd-file" "$out"
  else
    fail "zstd-file" "-" "halvorix-split failed: $(head -c 600 "$out.log")"
  fi
fi

# SIGINT in the middle of a split of a generated dump of several hundred MB: the run exits with
# 130 and says that the set is incomplete, and every part it left imports without an error. The
# generator writes MySQL 8 collations; MariaDB gets its own.
if [ -n "$gendump" ] && { [ -z "${HALVORIX_ROUNDTRIP_VARIANTS:-}" ] ||
  [[ " $HALVORIX_ROUNDTRIP_VARIANTS " == *" stopped-by-sigint "* ]]; }; then
  name=stopped-by-sigint
  out=$work/extra/$name
  started=$SECONDS
  "$gendump" --size 400MiB -o - |
    LC_ALL=C sed -e 's/utf8mb4_0900_ai_ci/utf8mb4_general_ci/g' \
      -e "s| /\*!80016 DEFAULT ENCRYPTION='N' \*/||" >"$work/dumps/gen.sql" || die "halvorix-gendump failed"
  "$splitter" -q -o "$out" -s 256KB "$work/dumps/gen.sql" >"$out.log" 2>&1 &
  split_pid=$!
  # Interrupted once its third part has begun.
  for _ in $(seq 1 2000); do
    [ "$(find "$out" -maxdepth 1 -name 'gen_*.sql' 2>/dev/null | wc -l)" -lt 3 ] || break
    sleep 0.01
  done
  kill -INT "$split_pid"
  wait "$split_pid"
  status=$?
  rm -f "$work/dumps/gen.sql"
  if [ "$status" != 130 ] || ! grep -q "stopped after [0-9]* parts: the set is incomplete" "$out.log"; then
    fail "$name" "-" "exit status $status (130 wanted): $(head -c 600 "$out.log")"
    extra_results+=("$name: FAIL")
  else
    fresh_state || die "resetting the server failed"
    if ! imported=$(import_folder "$out" gen -); then
      fail "$name" "-" "$imported"
      extra_results+=("$name: FAIL")
    else
      rows=$("${query[@]}" -e "SELECT SUM(TABLE_ROWS) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'benchdb'")
      extra_results+=("$name: ok ($imported parts imported, about $rows rows)")
      echo "roundtrip: $name: $imported parts imported ($((SECONDS - started)) s)" >&2
    fi
  fi
fi

# --- report ---------------------------------------------------------------------------------------

report "Round trip through MariaDB $("${query[@]}" -e 'SELECT VERSION()'): restored exactly (number of part files)" \
  26 9 harness "${size_names[@]}"
report_end "${extra_results[@]}"
