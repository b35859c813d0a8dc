#!/usr/bin/env bash
# Round trip through a real PostgreSQL server.
#
#   pg_roundtrip.sh SPLITTER [query-tool|adminer|IMPORTER]
#
# Starts two private clusters (data directory and unix socket in a temporary folder, no TCP): the
# source, loaded with pg_source.sql, a second database named «x-ü» and a pgbench database, and the
# target. Dumps the source with pg_dump and pg_dumpall in several variants, splits every dump with
# SPLITTER (halvorix-split) at several maximum sizes, runs the part files one after another, each
# in its own `psql -X -v ON_ERROR_STOP=1 -f PART` session, in a fresh state of the target, and
# compares pg_dump of what they built with pg_dump of what the whole dump builds in the same
# state. The whole dump's own restore is first compared with the source the same way.
#
# Every part must end with a line feed and stay within the maximum, unless the splitter named it as
# larger than the maximum. The gzip column splits with --gzip: every part must be one gzip member,
# is run with «gzip -dc PART | psql … -f -», and the maximum holds for the compressed files.
#
# The target cluster's default client_encoding is LATIN1: a part that lacks the dump's
# «SET client_encoding = 'UTF8'» garbles every non-ASCII text, and the comparison shows it.
#
# With «query-tool» the dumps are split with «--for query-tool» and every part's whole text is sent
# as one query through libpq (query_tool.py), as pgAdmin's Query Tool and hosted SQL editors do;
# the dumps that reconnect to another database (pg_dump -C, pg_dumpall) must be refused with the
# way out, and are a cell of their own. With «adminer» they are split with «--for adminer» and
# every part is uploaded through Debian's Adminer (php-pgsql), served by PHP's built-in server with
# an upload limit of 2 MB, at 2 MB plain and gzip and at 64 KiB (tests/webimport/webimport.py).
#
# Prints a table of results (variant x size) and exits 1 when any cell fails.
# HALVORIX_PG_ROUNDTRIP_KEEP=1 keeps the temporary folder (dumps, parts, logs);
# HALVORIX_PG_ROUNDTRIP_VARIANTS="default dumpall" runs only those variants;
# HALVORIX_PG_ROUNDTRIP_SELFCHECK=1 runs no splitter: each dump is its own single part (a check of
# the harness itself, with a splitter that does not read PostgreSQL dumps yet).
set -uo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -x "$1" ] ||
  { [ $# = 2 ] && [ "$2" != query-tool ] && [ "$2" != adminer ] && [ ! -x "$2" ]; }; then
  echo "usage: $0 SPLITTER [query-tool|adminer|IMPORTER] (executables halvorix-split and halvorix-import)" >&2
  exit 2
fi
import_tool=${2:-psql}
splitter=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# With IMPORTER, each set is restored by `halvorix-import --client psql` instead of a loop of psql.
importer=""
if [ $# -eq 2 ] && [ "$2" != query-tool ] && [ "$2" != adminer ]; then
  importer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
  import_tool=psql
fi
here=$(cd "$(dirname "$0")" && pwd)
selfcheck=${HALVORIX_PG_ROUNDTRIP_SELFCHECK:-0}

export LC_ALL=C.UTF-8
# Nothing of the caller's environment reaches the clients.
unset PGOPTIONS PGCLIENTENCODING PGDATABASE PGUSER PGHOST PGHOSTADDR PGPORT PGSERVICE PGSERVICEFILE \
  PGPASSWORD PGPASSFILE PGSSLMODE PGTZ PGDATESTYLE PSQLRC

# A unix socket path is limited to about 100 bytes: fall back to /tmp when TMPDIR is deep.
tmp_root=${TMPDIR:-/tmp}
if [ ${#tmp_root} -gt 50 ]; then tmp_root=/tmp; fi
# Run as root, the servers run as nobody, who must reach the folder.
if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$tmp_root"; then
  tmp_root=/tmp
fi
work=$(mktemp -d "$tmp_root/halvorix-pg.XXXXXX") || exit 1

# shellcheck source=privatepostgresql.sh
. "$here/privatepostgresql.sh"
# shellcheck source=cells.sh
. "$here/cells.sh"

php_pid=
cleanup() {
  [ -z "$php_pid" ] || { kill "$php_pid" 2>/dev/null; wait "$php_pid" 2>/dev/null; }
  stop_private_postgresql
  if [ "${HALVORIX_PG_ROUNDTRIP_KEEP:-0}" = 1 ]; then
    echo "pg_roundtrip: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "pg_roundtrip: $*" >&2
  exit 1
}

command -v gzip >/dev/null || die "gzip not found"
command -v python3 >/dev/null || die "python3 not found"
# Debian's python3 has Debian's psycopg2, which another python3 first on the PATH may not see.
query_python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import psycopg2' 2>/dev/null; then query_python=$p; break; fi
done
[ "$import_tool" != query-tool ] || [ -n "$query_python" ] || die "psycopg2 not found (Debian package python3-psycopg2)"
if [ "$import_tool" = adminer ]; then
  [ -f /usr/share/adminer/adminer.php ] || die "/usr/share/adminer/adminer.php not found (Debian package adminer)"
  php -r 'exit(extension_loaded("pgsql") ? 0 : 1);' 2>/dev/null || die "PHP has no pgsql (Debian package php-pgsql)"
fi

# --- the clusters ---------------------------------------------------------------------------------

# The source: its bootstrap superuser is «postgres», like a packaged server's.
start_private_postgresql "$work/source" postgres
src=$pg_socket_dir
# The target: its bootstrap superuser is another, so that pg_dumpall's «CREATE ROLE postgres» runs.
start_private_postgresql "$work/target" halvorix -c client_encoding=LATIN1
dst=$pg_socket_dir
for tool in psql pg_dump pg_dumpall pgbench; do
  [ -x "$pg_bin/$tool" ] || die "$pg_bin/$tool not found (Debian packages postgresql-15, postgresql-client-15)"
done
psql=("$pg_bin/psql" -X -v ON_ERROR_STOP=1)
if [ "$import_tool" = adminer ]; then
  # Adminer as a host serves it: an upload limit of 2 MB, PHP's default memory_limit (128M; the
  # CLI's own is unlimited, which Adminer takes for none and lowers to what a query needs).
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  php -S "127.0.0.1:$port" -t /usr/share/adminer -d upload_max_filesize=2M -d post_max_size=8M -d memory_limit=128M \
    -d max_execution_time=600 -d display_errors=0 -d log_errors=1 -d error_log="$work/adminer-php.log" \
    >"$work/adminer-server.log" 2>&1 &
  php_pid=$!
  for _ in $(seq 1 100); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 1)" 2>/dev/null && break
    sleep 0.1
  done
  adminer_url=http://127.0.0.1:$port
fi
pg_dump=("$pg_bin/pg_dump" -E UTF8)

# The roles the objects belong to: every restore of a single database needs them.
roles_sql='CREATE ROLE app_owner; CREATE ROLE report_viewer; CREATE ROLE "Report ""Reader""; x";'

source_psql() { "${psql[@]}" -q -h "$src" -U postgres "$@"; }
source_psql -d postgres -c "$roles_sql" -c "CREATE DATABASE shop" -c 'CREATE DATABASE "x-ü"' \
  >"$work/source.log" 2>&1 || { cat "$work/source.log" >&2; die "creating the source failed"; }
source_psql -d shop -f "$here/pg_source.sql" >>"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; die "loading pg_source.sql failed"; }
# A second database with a name that is not ASCII: pg_dumpall and pg_dump -C reconnect to it with
# «\encoding SQL_ASCII» and «\connect -reuse-previous=on "dbname='x-ü'"». Rows enough for several
# parts after that reconnect.
source_psql -d "x-ü" >>"$work/source.log" 2>&1 <<'SQL' || { cat "$work/source.log" >&2; die "loading x-ü failed"; }
CREATE TABLE "wörter" (id integer PRIMARY KEY, wort text, note text DEFAULT 'ü; \');
INSERT INTO "wörter" SELECT i, 'Grüße ' || i || E'\tß\\' || repeat('ä', i % 30), CASE WHEN i % 7 = 0 THEN NULL ELSE 'n' END
  FROM generate_series(1, 2500) AS s(i);
CREATE FUNCTION "zähle"() RETURNS bigint LANGUAGE sql AS $$ SELECT count(*) FROM "wörter"; $$;
COMMENT ON DATABASE "x-ü" IS 'zweite; Datenbank';
GRANT SELECT ON "wörter" TO "Report ""Reader""; x";
SQL

# --- the variants ---------------------------------------------------------------------------------

# name | kind | database | how the dump is made
#   kind db:      the parts run in a fresh empty database, «restored»; compared: that database
#   kind create:  pg_dump -C; the parts run in «postgres» and create DATABASE themselves
#   kind cluster: pg_dumpall; the parts run in «postgres» of an emptied cluster; compared: every
#                 database and the roles
variants=(
  "default|db|shop|pg_dump"
  "inserts-100|db|shop|pg_dump --inserts --rows-per-insert=100"
  "column-inserts|db|shop|pg_dump --column-inserts"
  "strings-not-standard|db|shop|scs-off pg_dump --inserts --rows-per-insert=50"
  "crlf|db|shop|crlf pg_dump"
  "create|create|shop|pg_dump -C"
  "create-non-ascii|create|x-ü|pg_dump -C"
  "dumpall|cluster|-|pg_dumpall"
  "pgbench|db|bench|pgbench pg_dump"
)
if [ -n "${HALVORIX_PG_ROUNDTRIP_VARIANTS:-}" ]; then
  chosen=()
  for v in "${variants[@]}"; do
    case " $HALVORIX_PG_ROUNDTRIP_VARIANTS " in *" ${v%%|*} "*) chosen+=("$v") ;; esac
  done
  variants=("${chosen[@]}")
fi
sizes=(16KB 64KB 1MB gzip:64KB)
size_names=("16 KiB" "64 KiB" "1 MiB" "64 KiB gz")
if [ "$import_tool" = adminer ]; then
  sizes=(64KB 2MB gzip:2MB)
  size_names=("64 KiB" "2 MB" "2 MB gz")
fi
# The pgbench dump is one COPY block of 300,000 rows: split at 2 MiB only.
pgbench_sizes=(2MB)
pgbench_size_names=("2 MiB")

mkdir -p "$work/dumps" "$work/expected" "$work/parts"

make_dump() { # NAME DATABASE HOW... -> dumps/NAME.sql
  local name=$1 db=$2 out=$work/dumps/$1.sql
  shift 2
  case $1 in
    scs-off)
      shift
      PGOPTIONS='-c standard_conforming_strings=off' make_dump "$name" "$db" "$@"
      grep -q '^SET standard_conforming_strings = off;$' "$out" ||
        die "$name: PGOPTIONS did not turn standard_conforming_strings off in the dump"
      ;;
    crlf)
      shift
      make_dump "$name" "$db" "$@" && sed -i 's/$/\r/' "$out"
      ;;
    pgbench)
      # Made for its dump only, and dropped after it: pg_dumpall leaves it out.
      shift
      source_psql -d postgres -c "CREATE DATABASE bench" >"$work/pgbench.log" 2>&1 &&
        "$pg_bin/pgbench" -i -q -s 3 -h "$src" -U postgres bench >>"$work/pgbench.log" 2>&1 ||
        { cat "$work/pgbench.log" >&2; die "pgbench -i failed"; }
      make_dump "$name" "$db" "$@"
      ;;
    pg_dump) shift; "$pg_bin/pg_dump" -h "$src" -U postgres "$@" "$db" >"$out" 2>"$out.err" ;;
    pg_dumpall) shift; "$pg_bin/pg_dumpall" -h "$src" -U postgres "$@" >"$out" 2>"$out.err" ;;
  esac || { cat "$out.err" >&2; die "$name: the dump failed"; }
}

# The databases a variant's fingerprint covers.
databases_of() { # KIND DATABASE
  case $1 in
    db) echo restored ;;
    create) echo "$2" ;;
    cluster) printf '%s\n' shop "x-ü" postgres ;;
  esac
}

# sorted_copy_data: the rows of every COPY block in byte order. pg_dump writes a table's rows in
# the order they lie on disk, and a session that begins inside a table's rows (every part does)
# may put some of them into free space that the session before left: the same rows, in another
# order, which is no difference of what was restored.
sorted_copy_data() {
  python3 -c '
import sys
rows = None
for line in sys.stdin.buffer:
    if rows is not None:
        if line in (b"\\.\n", b"\\.\r\n"):
            sys.stdout.buffer.writelines(sorted(rows))
            sys.stdout.buffer.write(line)
            rows = None
        else:
            rows.append(line)
        continue
    sys.stdout.buffer.write(line)
    if line.startswith(b"COPY ") and line.rstrip().endswith(b"FROM stdin;"):
        rows = []
if rows is not None:
    sys.stdout.buffer.writelines(rows)
'
}

# fingerprint HOST USER KIND DATABASE...: pg_dump of each database (without the \restrict and
# \unrestrict lines, whose keys are random; the rows of each table in byte order), and for a
# cluster its roles (without the target's bootstrap superuser).
fingerprint() {
  local host=$1 user=$2 kind=$3 db
  shift 3
  for db in "$@"; do
    echo "==== database"
    "${pg_dump[@]}" -h "$host" -U "$user" -d "$db" || return 1
  done | grep -av '^\\\(un\)\?restrict ' | sorted_copy_data
  [ "${PIPESTATUS[0]}" = 0 ] || return 1
  if [ "$kind" = cluster ]; then
    echo "==== roles"
    PGCLIENTENCODING=UTF8 "$pg_bin/pg_dumpall" -h "$host" -U "$user" --roles-only | grep -av '^\\\(un\)\?restrict \|halvorix'
  fi
}

# fresh_target KIND: drops every database and role of the target but its own, then creates what a
# restore of that kind needs: for a single database the roles (the superuser postgres among them)
# and, for kind db, the empty database «restored».
fresh_target() {
  local sql
  sql=$("${psql[@]}" -h "$dst" -U halvorix -d template1 -Atq -c "
    SELECT format('DROP DATABASE %I WITH (FORCE);', datname) FROM pg_database
     WHERE datname NOT IN ('template0', 'template1')
    UNION ALL SELECT 'CREATE DATABASE postgres;'
    UNION ALL SELECT format('DROP ROLE %I;', rolname) FROM pg_roles
     WHERE rolname <> 'halvorix' AND rolname NOT LIKE 'pg\_%'") || return 1
  case $1 in
    db) sql+=$'\n'"CREATE ROLE postgres SUPERUSER LOGIN; $roles_sql CREATE DATABASE restored OWNER postgres;" ;;
    create) sql+=$'\n'"CREATE ROLE postgres SUPERUSER LOGIN; $roles_sql" ;;
  esac
  # One statement a time: DROP and CREATE DATABASE cannot run in the transaction of a -c string.
  "${psql[@]}" -h "$dst" -U halvorix -d template1 -q <<<"$sql"
}

# The user and database the parts run as and in.
run_as() { # KIND -> "USER DATABASE"
  case $1 in
    db) echo "postgres restored" ;;
    create) echo "postgres postgres" ;;
    cluster) echo "halvorix postgres" ;;
  esac
}

# psql_error LOG PART GZ: psql's error lines (with the file and line it names), and the start of
# the part's line that the first one names.
psql_error() {
  local lines line
  lines=$(grep -a -m 3 'ERROR\|FATAL\|error:\|invalid command\|psql:.*:[0-9]*: ' "$1" | head -c 800)
  [ -n "$lines" ] || lines=$(tail -n 3 "$1")
  printf '%s' "$lines"
  line=$(sed -n '1s/^psql:[^:]*:\([0-9][0-9]*\): .*/\1/p' <<<"$lines")
  if [ -n "$line" ] && [ -n "${2:-}" ]; then
    printf '\n  line %s of the part: %s' "$line" \
      "$(if [ "${3:-0}" = 1 ]; then gzip -dc "$2"; else cat "$2"; fi | sed -n "${line}{p;q}" | head -c 300)"
  fi
}


# The reference for each variant: the whole dump run in one session. It must rebuild the source
# (for the CRLF dump: up to the CR that its line ends leave in function bodies); the parts must
# then build exactly what it built.
for v in "${variants[@]}"; do
  IFS='|' read -r name kind db how <<<"$v"
  started=$SECONDS
  reference_ok[$name]=0
  # shellcheck disable=SC2086 # the options are words
  make_dump "$name" "$db" $how
  mapfile -t dbs < <(databases_of "$kind" "$db")
  if [ "$kind" = db ]; then
    fingerprint "$src" postgres "$kind" "$db" >"$work/expected/$name.source" || die "$name: pg_dump of the source failed"
  else
    fingerprint "$src" postgres "$kind" "${dbs[@]}" >"$work/expected/$name.source" || die "$name: pg_dump of the source failed"
  fi
  [ "$db" != bench ] || source_psql -d postgres -c "DROP DATABASE bench" >>"$work/pgbench.log" 2>&1 ||
    die "dropping the pgbench database failed"
  fresh_target "$kind" || die "resetting the target failed"
  read -r user target <<<"$(run_as "$kind")"
  log=$work/dumps/$name.whole.log
  if ! "${psql[@]}" -h "$dst" -U "$user" -d "$target" -f "$work/dumps/$name.sql" >"$log" 2>&1; then
    fail "$name" "whole dump" "the unsplit dump does not restore: $(psql_error "$log")"
    continue
  fi
  fingerprint "$dst" "$user" "$kind" "${dbs[@]}" >"$work/expected/$name.whole" || die "$name: pg_dump of the restore failed"
  strip=(cat)
  [[ "$how" != crlf* ]] || strip=(tr -d '\r')
  if ! diff -a "$work/expected/$name.source" <("${strip[@]}" <"$work/expected/$name.whole") >"$work/expected/$name.whole.diff"; then
    fail "$name" "whole dump" "the unsplit dump does not rebuild the source (< source, > restored):
$(head -c 1500 "$work/expected/$name.whole.diff")"
    continue
  fi
  reference_ok[$name]=1
  echo "pg_roundtrip: $name: the unsplit dump ($(stat -c %s "$work/dumps/$name.sql") bytes) rebuilds the source ($((SECONDS - started)) s)" >&2
done

# split_dump NAME SIZE GZIP OUT: the parts of dumps/NAME.sql in OUT; in the self-check the dump
# itself is the one part.
split_dump() {
  local name=$1 size=$2 gz=$3 out=$4
  if [ "$selfcheck" = 1 ]; then
    mkdir -p "$out"
    if [ "$gz" = 1 ]; then gzip -c "$work/dumps/$name.sql" >"$out/${name}_0.sql.gz"; else cp "$work/dumps/$name.sql" "$out/${name}_0.sql"; fi
    return
  fi
  local opt=()
  [ "$gz" = 0 ] || opt=(--gzip)
  [ "$import_tool" = psql ] || opt+=(--for "$import_tool")
  "$splitter" -q "${opt[@]}" -o "$out" -s "$size" "$work/dumps/$name.sql"
}

for v in "${variants[@]}"; do
  IFS='|' read -r name kind db how <<<"$v"
  [ "${reference_ok[$name]}" = 1 ] || continue
  mapfile -t dbs < <(databases_of "$kind" "$db")
  read -r user target <<<"$(run_as "$kind")"
  these_sizes=("${sizes[@]}") these_names=("${size_names[@]}")
  if [ "$name" = pgbench ]; then these_sizes=("${pgbench_sizes[@]}") these_names=("${pgbench_size_names[@]}"); fi
  for i in "${!these_sizes[@]}"; do
    size=${these_sizes[$i]} size_name=${these_names[$i]}
    started=$SECONDS
    out=$work/parts/$name/${size/:/-}
    gz=0 ext=.sql
    case $size in gzip:*) size=${size#gzip:} gz=1 ext=.sql.gz ;; esac
    mkdir -p "$(dirname "$out")"
    if [ "$import_tool" != psql ] && [ "$kind" != db ]; then
      # A reconnect cannot be sent as SQL: refused before a part is written, with the way out.
      if split_dump "$name" "$size" "$gz" "$out" >"$out.log" 2>&1 ||
        ! grep -q 'connects to another database.*split a dump of one database' "$out.log" ||
        compgen -G "$out/${name}_*" >/dev/null; then
        fail "$name" "$size_name" "not refused as a reconnect for $import_tool: $(head -c 600 "$out.log")"
      else
        result["$name|$size_name"]="refused"
      fi
      continue
    fi
    if ! split_dump "$name" "$size" "$gz" "$out" >"$out.log" 2>&1; then
      fail "$name" "$size_name" "halvorix-split $([ $gz = 1 ] && echo '--gzip ')-s $size failed: $(head -c 600 "$out.log")"
      continue
    fi

    # Part files in numerical order; the numbers must run from 0 without a gap.
    if ! numbered_parts "$out" "$name" "$ext"; then
      fail "$name" "$size_name" "part files missing or not numbered 0..n-1: ${parts[*]:-none}"
      continue
    fi

    # Within the maximum, but for the parts the splitter named as larger («warning: DIR/NAME holds
    # N bytes, more than the maximum»); each ends with a line feed.
    limit=$(bytes "$size")
    declare -A named_oversized=()
    while IFS= read -r f; do named_oversized[$f]=1; done < <(
      sed -n 's|^halvorix-split: warning: .*/\([^/ ]*\) holds [0-9]* bytes, more than the maximum.*|\1|p' "$out.log")
    problems=()
    for f in "${parts[@]}"; do
      bytes_of=$(stat -c %s "$out/$f")
      if [ "$selfcheck" != 1 ] && [ "$bytes_of" -gt "$limit" ] && [ -z "${named_oversized[$f]:-}" ]; then
        problems+=("$f holds $bytes_of bytes, over the maximum, and the splitter did not say so")
      fi
      if [ "$gz" = 1 ]; then last=$(gzip -dc "$out/$f" | tail -c 1 | od -An -tx1); else last=$(tail -c 1 "$out/$f" | od -An -tx1); fi
      [ "${last// /}" = 0a ] || problems+=("$f does not end with a line feed")
    done
    # Each a single gzip member, which Python's gzip module reads too.
    if [ "$gz" = 1 ] && ! single_gzip_members "$out" "${parts[@]}" >"$out.python.log"; then
      problems+=("$(head -c 300 "$out.python.log")")
    fi
    if [ ${#problems[@]} -gt 0 ]; then
      fail "$name" "$size_name" "${#problems[@]} problems in ${#parts[@]} parts; the first: ${problems[*]:0:3}"
      continue
    fi

    fresh_target "$kind" || die "resetting the target failed"
    import_ok=1
    if [ "$import_tool" = query-tool ]; then
      if ! "$query_python" "$here/query_tool.py" "$dst" "$user" "$target" "${parts[@]/#/$out/}" >"$out.import.log" 2>&1; then
        fail "$name" "$size_name" "$(head -c 800 "$out.import.log")"
        continue
      fi
      parts_to_psql=()
    elif [ "$import_tool" = adminer ]; then
      # The cluster trusts its socket: Adminer, which wants a password, may send any.
      if ! python3 "$here/../webimport/webimport.py" adminer "$adminer_url" "$user" any-password \
        --pgsql "$dst" --db "$target" "${parts[@]/#/$out/}" >"$out.import.log" 2>&1; then
        fail "$name" "$size_name" "$(grep -m1 '^error' "$out.import.log" | head -c 800 || head -c 800 "$out.import.log")"
        continue
      fi
      parts_to_psql=()
    elif [ -n "$importer" ]; then
      # Trust authentication: no password, and none asked for.
      if ! HALVORIX_PASSWORD="" "$importer" -q --client psql --socket "$dst" --user "$user" \
        --database "$target" "$out" >"$out.import.log" 2>&1; then
        fail "$name" "$size_name" "halvorix-import --client psql failed: $(head -c 600 "$out.import.log")"
        continue
      fi
      parts_to_psql=()
    else
      parts_to_psql=("${!parts[@]}")
    fi
    for n in "${parts_to_psql[@]}"; do
      part=$out/${parts[$n]}
      if [ "$gz" = 1 ]; then
        # «-f -»: as «psql <», and the errors name their line.
        gzip -dc "$part" | "${psql[@]}" -h "$dst" -U "$user" -d "$target" -f - >"$part.log" 2>&1
        imported=("${PIPESTATUS[@]}")
        [ "${imported[0]}" = 0 ] && [ "${imported[1]}" = 0 ]
      else
        "${psql[@]}" -h "$dst" -U "$user" -d "$target" -f "$part" >"$part.log" 2>&1
      fi
      if [ $? -ne 0 ]; then
        fail "$name" "$size_name" "part $n of ${#parts[@]} (${parts[$n]}) fails: $(psql_error "$part.log" "$part" "$gz")"
        import_ok=0
        break
      fi
    done
    [ "$import_ok" = 1 ] || continue

    fingerprint "$dst" "$user" "$kind" "${dbs[@]}" >"$out.fingerprint" || die "$name: pg_dump of the restore failed"
    if ! diff -a "$work/expected/$name.whole" "$out.fingerprint" >"$out.diff"; then
      fail "$name" "$size_name" "restored without error, but the result differs from the whole dump's
(< whole dump, > parts; first lines):
$(head -c 1500 "$out.diff")"
      continue
    fi
    oversized_note=""
    [ ${#named_oversized[@]} -eq 0 ] || oversized_note=", ${#named_oversized[@]} over the maximum"
    result["$name|$size_name"]="ok (${#parts[@]}${oversized_note:+, ${#named_oversized[@]} big})"
    echo "pg_roundtrip: $name at $size_name: ${#parts[@]} parts restored exactly$oversized_note ($((SECONDS - started)) s)" >&2
  done
done

# --- report ---------------------------------------------------------------------------------------

report "Round trip$([ "$import_tool" = psql ] || echo " of --for $import_tool parts") through $("${psql[@]}" -h "$dst" -U halvorix -d template1 -Atc 'SELECT version()' | cut -d' ' -f1-2)$(
  [ "$selfcheck" = 1 ] && echo ' (self-check: no splitter, each dump one part)'): restored exactly (number of part files)" \
  22 13 "whole: FAIL" "${size_names[@]}" "${pgbench_size_names[@]}"
report_end
