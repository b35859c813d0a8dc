#!/usr/bin/env bash
# Round trip through SQLite: a database with strings that end in a backslash, hold doubled quotes,
# line breaks and comment marks, and triggers whose bodies hold «;», dumped with sqlite3's .dump, split by SPLITTER at several sizes,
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
-- Triggers, whose bodies hold «;»: the dump writes them after the rows, and one of over 4 KB must
-- be cut near its inner «;» at 4 KB.
CREATE TABLE counts (id INTEGER PRIMARY KEY, n INTEGER, note TEXT);
INSERT INTO counts (id, n) VALUES (0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (5, 0), (6, 0);
CREATE TRIGGER paths_ignore BEFORE INSERT ON paths WHEN NEW.path IS NULL BEGIN
  UPDATE counts SET n = n + 1 WHERE id = 0; SELECT RAISE(IGNORE); END;
CREATE TRIGGER paths_count AFTER INSERT ON paths BEGIN
  UPDATE counts SET n = n + 1, note = 'step 1; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 2, note = 'step 2; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 3, note = 'step 3; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 4, note = 'step 4; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 5, note = 'step 5; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 6, note = 'step 6; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 7, note = 'step 7; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 8, note = 'step 8; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 9, note = 'step 9; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 10, note = 'step 10; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 11, note = 'step 11; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 12, note = 'step 12; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 13, note = 'step 13; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 14, note = 'step 14; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 15, note = 'step 15; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 16, note = 'step 16; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 17, note = 'step 17; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 18, note = 'step 18; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 19, note = 'step 19; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 20, note = 'step 20; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 21, note = 'step 21; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 22, note = 'step 22; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 23, note = 'step 23; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  UPDATE counts SET n = n + 24, note = 'step 24; of the trigger -- not a comment; END' WHERE id = NEW.id % 7;
  SELECT CASE WHEN NEW.id < 0 THEN RAISE(ABORT, 'negative; END') END;
END;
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
