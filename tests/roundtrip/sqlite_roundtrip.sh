#!/usr/bin/env bash
# Round trip through SQLite: a database with strings that end in a backslash, hold doubled quotes,
# line breaks and comment marks, dumped with sqlite3's .dump, split by SPLITTER at several sizes,
# and every part run in its own sqlite3 process, one after another, into a fresh database. The
# restored database's .dump must equal the source's.
#
#   sqlite_roundtrip.sh SPLITTER
set -uo pipefail

if [ $# -ne 1 ] || [ ! -x "$1" ]; then
  echo "usage: $0 SPLITTER (an executable halvorix-split)" >&2
  exit 2
fi
splitter=$1
command -v sqlite3 >/dev/null || { echo "sqlite_roundtrip: sqlite3 not found (Debian package sqlite3)" >&2; exit 1; }
export LC_ALL=C.UTF-8
work=$(mktemp -d "${TMPDIR:-/tmp}/halvorix-sqlite.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

sqlite3 -bail "$work/source.db" <<'SQL' || exit 1
CREATE TABLE paths (id INTEGER PRIMARY KEY, path TEXT NOT NULL, note TEXT);
CREATE TABLE blobs (id INTEGER PRIMARY KEY, data BLOB);
CREATE INDEX paths_by_path ON paths(path);
CREATE VIEW windows_paths AS SELECT id, path FROM paths WHERE path LIKE 'C:%';
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
INSERT INTO paths (id, path, note)
  SELECT i,
         CASE i % 4 WHEN 0 THEN 'C:\' WHEN 1 THEN 'C:\temp\' || i || '\' WHEN 2 THEN 'it''s ' || i
                    ELSE 'a "quoted" -- not a comment; # nor this ' || i END,
         CASE i % 3 WHEN 0 THEN NULL WHEN 1 THEN 'line one' || char(10) || 'line two; ''x''' ELSE
              'ends with a backslash \' END
    FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
INSERT INTO blobs SELECT i, randomblob(i * 3) FROM n;
SQL
sqlite3 "$work/source.db" .dump >"$work/dump.sql" || exit 1

status=0
for size in 4KB 64KB 1GB; do
  out=$work/parts-$size
  if ! "$splitter" -q -o "$out" -s "$size" "$work/dump.sql" >"$out.log" 2>&1; then
    echo "sqlite_roundtrip: halvorix-split -s $size failed: $(head -c 600 "$out.log")" >&2
    status=1
    continue
  fi
  rm -f "$work/restored.db"
  parts=$(find "$out" -name 'dump_*.sql' | sort)
  count=0
  for part in $parts; do
    count=$((count + 1))
    if ! sqlite3 -bail "$work/restored.db" <"$part" >"$part.log" 2>&1; then
      echo "sqlite_roundtrip: at $size, $(basename "$part") fails: $(head -c 400 "$part.log")" >&2
      status=1
      continue 2
    fi
  done
  if ! diff <(sqlite3 "$work/source.db" .dump) <(sqlite3 "$work/restored.db" .dump) >"$out.diff"; then
    echo "sqlite_roundtrip: at $size the restored database differs: $(head -c 1000 "$out.diff")" >&2
    status=1
    continue
  fi
  echo "sqlite_roundtrip: at $size, $count parts restored exactly" >&2
done
exit $status
