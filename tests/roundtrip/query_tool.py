#!/usr/bin/env python3
"""Runs part files as a query tool does: each file's whole text sent as one query.

    query_tool.py HOST USER DATABASE PART...

pgAdmin's Query Tool, Adminer's SQL command and the SQL editors of hosted PostgreSQL send what the
user pasted or uploaded as one simple-protocol query, in a session of their own, with autocommit
and a UTF8 connection; so does this, through libpq (psycopg2). A part compressed with gzip
(NAME.sql.gz) is decompressed first, as a tool that takes .sql.gz files does. Stops at the first
part that fails, with the server's message, and exits 1.
"""
import gzip
import sys

import psycopg2


def main():
    host, user, database, parts = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    for number, path in enumerate(parts):
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rb") as f:
            text = f.read().decode("utf-8")
        conn = psycopg2.connect(host=host, user=user, dbname=database, client_encoding="UTF8")
        conn.autocommit = True
        try:
            with conn.cursor() as cur:
                cur.execute(text)
        except psycopg2.Error as e:
            print(f"part {number} ({path}) fails: {str(e).strip()[:600]}")
            return 1
        finally:
            conn.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
