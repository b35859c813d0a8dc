#!/usr/bin/env bash
# Round trip of PostgreSQL scripts that no pg_dump wrote, through a real PostgreSQL server.
#
#   pg_script_roundtrip.sh SPLITTER
#
# Three scripts of the shapes that published sample databases have, none with pg_dump's marks:
#   connect      DROP DATABASE, CREATE DATABASE, then psql's short «\c name;» and the tables
#   transaction  everything inside one «BEGIN; … COMMIT;», with PostgreSQL's types
#   backslashes  texts in standard strings that end with a backslash («'C:\dir\'»)
# Each is split by SPLITTER (halvorix-split) at two maximum sizes, once with the dialect told by
# the script and once with --dialect postgresql; the part files run one after another, each in
# its own `psql -X -v ON_ERROR_STOP=1 -f PART` session, in a fresh state of a private cluster,
# and pg_dump of what they built is compared with pg_dump of what the whole script builds.
#
# Prints a table of results and exits 1 when any cell fails. HALVORIX_PG_ROUNDTRIP_KEEP=1 keeps
# the temporary folder.
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 SPLITTER (an executable halvorix-split)" >&2
  exit 2
fi
splitter=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)

export LC_ALL=C.UTF-8
unset PGOPTIONS PGCLIENTENCODING PGDATABASE PGUSER PGHOST PGHOSTADDR PGPORT PGSERVICE PGSERVICEFILE \
  PGPASSWORD PGPASSFILE PGSSLMODE PGTZ PGDATESTYLE PSQLRC

tmp_root=${TMPDIR:-/tmp}
if [ ${#tmp_root} -gt 50 ]; then tmp_root=/tmp; fi
if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=nobody --regid=nogroup --clear-groups test -x "$tmp_root"; then
  tmp_root=/tmp
fi
work=$(mktemp -d "$tmp_root/halvorix-pgscript.XXXXXX") || exit 1

# shellcheck source=privatepostgresql.sh
. "$here/privatepostgresql.sh"
# shellcheck source=cells.sh
. "$here/cells.sh"

cleanup() {
  stop_private_postgresql
  if [ "${HALVORIX_PG_ROUNDTRIP_KEEP:-0}" = 1 ]; then
    echo "pg_script_roundtrip: kept $work" >&2
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

die() {
  echo "pg_script_roundtrip: $*" >&2
  exit 1
}

command -v python3 >/dev/null || die "python3 not found"

start_private_postgresql "$work/cluster" postgres
host=$pg_socket_dir
psql=("$pg_bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$host" -U postgres)

# --- the scripts ----------------------------------------------------------------------------------

mkdir -p "$work/scripts" "$work/expected" "$work/parts"
python3 - "$work/scripts" <<'PY'
import sys
out = sys.argv[1]
rows = lambda n, f: ",\n".join(f(i) for i in range(1, n + 1))

with open(out + "/connect.sql", "w") as f:
    f.write("/*******************************************************************************\n"
            "   A sample database: drops and creates it, connects to it, fills it.\n"
            "*******************************************************************************/\n"
            "DROP DATABASE IF EXISTS script_shop;\n\n"
            "CREATE DATABASE script_shop;\n\n\n"
            "\\c script_shop;\n\n"
            "CREATE TABLE album\n(\n    album_id INT NOT NULL,\n    title VARCHAR(160) NOT NULL,\n"
            "    CONSTRAINT pk_album PRIMARY KEY  (album_id)\n);\n\n")
    for chunk in range(4):
        f.write("INSERT INTO album (album_id, title) VALUES\n" +
                rows(60, lambda i: "    (%d, N'Album %d; it''s the %dth')" % (chunk * 60 + i, chunk * 60 + i, i)) +
                ";\n\n")
    f.write("CREATE INDEX ifk_album_title ON album (title);\n")

with open(out + "/transaction.sql", "w") as f:
    f.write("BEGIN;\n\nSET client_encoding = 'UTF8';\n\n"
            "CREATE TABLE city (\n    id integer NOT NULL,\n    name text NOT NULL,\n"
            "    countrycode character(3) NOT NULL,\n    population integer NOT NULL\n);\n\n")
    for i in range(1, 241):
        f.write("INSERT INTO city VALUES (%d, 'City %d', 'C%02d', %d);\n" % (i, i, i % 100, i * 1000))
    f.write("\nCREATE TABLE country (\n    code character(3) NOT NULL,\n    name text NOT NULL,\n"
            "    founded timestamp without time zone\n);\n\n")
    f.write("INSERT INTO country VALUES\n" +
            rows(120, lambda i: "('K%02d', 'Land %d', '1900-01-01 00:00:00')" % (i % 100, i)) + ";\n")
    f.write("\nALTER TABLE ONLY city ADD CONSTRAINT city_pkey PRIMARY KEY (id);\n\nCOMMIT;\n")

with open(out + "/backslashes.sql", "w") as f:
    f.write("CREATE TABLE paths (id int PRIMARY KEY, path varchar(80), note text);\n\n")
    f.write("INSERT INTO paths VALUES\n" +
            rows(300, lambda i: "(%d, 'C:\\dir%d\\', 'a \\n is two bytes; ''%d''\\')" % (i, i, i)) +
            ";\n")
PY

# --- the cells ------------------------------------------------------------------------------------

# name | database the parts run in | database compared
scripts=(
  "connect|postgres|script_shop"
  "transaction|restored|restored"
  "backslashes|restored|restored"
)
sizes=(2KB 8KB)
columns=("2 KiB" "8 KiB" "2 KiB, --dialect" "8 KiB, --dialect")

# A fresh state: neither database of the scripts, an empty «restored».
fresh() {
  "${psql[@]}" -d postgres -c "DROP DATABASE IF EXISTS script_shop WITH (FORCE)" \
    -c "DROP DATABASE IF EXISTS restored WITH (FORCE)" -c "CREATE DATABASE restored" \
    >"$work/fresh.log" 2>&1 || { cat "$work/fresh.log" >&2; return 1; }
}

for entry in "${scripts[@]}"; do
  IFS='|' read -r name rundb comparedb <<<"$entry"
  script=$work/scripts/$name.sql
  fresh || die "resetting the cluster failed"
  "${psql[@]}" -d "$rundb" -f "$script" >"$work/$name.whole.log" 2>&1 ||
    { cat "$work/$name.whole.log" >&2; die "$name: the whole script does not run"; }
  "$pg_bin/pg_dump" -h "$host" -U postgres -d "$comparedb" | grep -v '^\\\(un\)\?restrict ' \
    >"$work/expected/$name" || die "$name: pg_dump of the whole script's database failed"
  for column in "${!columns[@]}"; do
    size=${sizes[$((column % 2))]}
    column_name=${columns[$column]}
    extra=()
    [ "$column" -ge 2 ] && extra=(--dialect postgresql)
    out=$work/parts/$name-$column
    if ! "$splitter" -q -s "$size" -o "$out" "${extra[@]}" "$script" 2>"$out.err"; then
      fail "$name" "$column_name" "the splitter failed: $(cat "$out.err")"
      continue
    fi
    if ! numbered_parts "$out" "$name" .sql || [ ${#parts[@]} -lt 2 ]; then
      fail "$name" "$column_name" "fewer than two numbered part files"
      continue
    fi
    grep -q 'read as PostgreSQL' "$out/README.md" ||
      fail "$name" "$column_name" "the readme does not say the script was read as PostgreSQL"
    fresh || die "resetting the cluster failed"
    ok=1
    for part in "${parts[@]}"; do
      if ! "${psql[@]}" -d "$rundb" -f "$out/$part" >"$out/$part.log" 2>&1; then
        fail "$name" "$column_name" "$part fails: $(head -c 400 "$out/$part.log")"
        ok=0
        break
      fi
    done
    [ "$ok" = 1 ] || continue
    if ! "$pg_bin/pg_dump" -h "$host" -U postgres -d "$comparedb" 2>/dev/null |
      grep -v '^\\\(un\)\?restrict ' >"$out.dump" ||
      ! diff "$work/expected/$name" "$out.dump" >"$out.diff"; then
      fail "$name" "$column_name" "restored, but not as the whole script builds it:
$(head -n 20 "$out.diff")"
      continue
    fi
    result["$name|$column_name"]="${#parts[@]}"
  done
done

printf '%-14s' "script"
for c in "${columns[@]}"; do printf '%-20s' "$c"; done
echo
for entry in "${scripts[@]}"; do
  name=${entry%%|*}
  printf '%-14s' "$name"
  for c in "${columns[@]}"; do printf '%-20s' "${result["$name|$c"]:-FAIL}"; done
  echo
done
echo "(number of part files, each run in its own psql session, that rebuilt the script's database)"
for f in "${failures[@]}"; do echo "pg_script_roundtrip: $f" >&2; done
exit "$exit_status"
