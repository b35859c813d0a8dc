-- The sample database of the PostgreSQL round trip (pg_roundtrip.sh), loaded with psql into an
-- empty database. The roles app_owner, report_viewer and "Report ""Reader""; x" exist already:
-- roles belong to the cluster, and the cluster that restores the dumps needs them as well.
--
-- Everything here is deterministic (no random(), no now()), and large enough that the dumps are
-- cut in many places at 16 KiB and 64 KiB: text rows that pg_dump writes with every escape of COPY,
-- a line that is exactly «\.» inside a text, blank COPY rows, function bodies whose «;» end
-- nothing, and two large objects larger than a part (their writes are cut between lowrite calls).

SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;

CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy; very', 'it''s');
CREATE DOMAIN positive_int AS integer CHECK (VALUE > 0);

-- Text of every kind, in COPY and in INSERT form: tabs, backslashes, line feeds, CR, a line that is
-- exactly «\.», raw control bytes, NULLs, unicode, bytea, arrays, json.
CREATE TABLE notes (
  id integer PRIMARY KEY,
  title text NOT NULL,
  body text,
  mood mood,
  tags text[],
  scores integer[],
  doc json,
  docb jsonb,
  raw bytea,
  weight numeric(12,4),
  at timestamp with time zone,
  flag boolean,
  note text DEFAULT 'it''s; \'::text
);
INSERT INTO notes (id, title, body, mood, tags, scores, doc, docb, raw, weight, at, flag)
SELECT i,
       'note ' || i || CASE i % 5 WHEN 0 THEN ' Grüße, 漢字 😀' WHEN 1 THEN ' ñandú; --x' ELSE '' END,
       CASE i % 11
         WHEN 0 THEN NULL
         WHEN 1 THEN E'tab\there\tand\\backslash\\ ' || i
         WHEN 2 THEN E'line one\nline two;\r\nline three ' || i
         WHEN 3 THEN E'before\n\\.\nafter (a line that is exactly backslash-dot) ' || i
         WHEN 4 THEN E'\\.'
         WHEN 5 THEN E'control \x01\x02\x1b bytes and \x7f ' || i
         WHEN 6 THEN 'it''s $$ a dollar $tag$ and /* not a comment */ -- nor this; ' || i
         WHEN 7 THEN E'ends with a backslash \\'
         WHEN 8 THEN ''
         WHEN 9 THEN E'\r'
         ELSE repeat(md5(i::text), 1 + i % 4)
       END,
       (ARRAY['sad', 'ok', 'happy; very', 'it''s']::mood[])[1 + i % 4],
       ARRAY['a,b', 'q"uote', E'back\\slash', NULL, '{}', 'x' || i],
       ARRAY[i, -i, i * 7],
       json_build_object('id', i, 'text', E'a;b\n"c"', 'list', json_build_array(1, 'two', NULL)),
       jsonb_build_object('k', 'v;' || i, 'nested', jsonb_build_object('n', i % 13, 'u', 'ü')),
       decode(md5('raw' || i), 'hex') || CASE WHEN i % 3 = 0 THEN '\x000a0d5c2e'::bytea ELSE ''::bytea END,
       i * 1.2345,
       timestamptz '2024-03-31 01:30:00+00' + i * interval '17 minutes',
       CASE i % 3 WHEN 0 THEN NULL ELSE i % 2 = 0 END
  FROM generate_series(1, 3000) AS s(i);
INSERT INTO notes (id, title, body, note) VALUES
  (100001, E'a CRLF\r\nline', E'\\.\r\n\\.', E'\\'),
  (100002, 'no default', NULL, NULL);

-- Sequences: a standalone one with its value set, an identity column, a serial.
CREATE SEQUENCE ticket_seq START WITH 1000 INCREMENT BY 7;
SELECT setval('ticket_seq', 1077, true);
CREATE TABLE audit (
  id bigint GENERATED ALWAYS AS IDENTITY (START WITH 50) PRIMARY KEY,
  msg text NOT NULL,
  ticket integer DEFAULT nextval('ticket_seq')
);
INSERT INTO audit (msg) SELECT 'audit; ' || i || E'\t' || repeat('x', i % 40) FROM generate_series(1, 800) AS s(i);
CREATE TABLE counters (id serial PRIMARY KEY, label varchar(40) UNIQUE, n positive_int);
INSERT INTO counters (label, n) SELECT 'label ' || i, i FROM generate_series(1, 200) AS s(i);

-- A partitioned table.
CREATE TABLE measurements (
  city text NOT NULL,
  logdate date NOT NULL,
  temp numeric(5,1)
) PARTITION BY RANGE (logdate);
CREATE TABLE measurements_2023 PARTITION OF measurements FOR VALUES FROM ('2023-01-01') TO ('2024-01-01');
CREATE TABLE measurements_2024 PARTITION OF measurements FOR VALUES FROM ('2024-01-01') TO ('2025-01-01');
INSERT INTO measurements
SELECT (ARRAY['Oslo', 'Zürich', 'São Paulo', 'x; y'])[1 + i % 4], date '2023-01-01' + i % 700, (i % 600) / 10.0 - 20
  FROM generate_series(1, 1500) AS s(i);

-- A zero-column table with rows (blank COPY rows under a header without a column list), and a
-- one-column table holding empty texts (blank COPY rows too).
CREATE TABLE nocols ();
INSERT INTO nocols SELECT FROM generate_series(1, 40);
CREATE TABLE blanks (t text);
INSERT INTO blanks SELECT CASE WHEN i % 10 = 0 THEN NULL ELSE '' END FROM generate_series(1, 60) AS s(i);

-- A table whose name and columns look like client commands and dollar quotes.
CREATE TABLE "x$y$" (delimiter text, go integer, "$tag$" text);
INSERT INTO "x$y$" VALUES ('DELIMITER ;;', 1, '$tag$ not a quote'), ('\.', 2, '$$'), ('go', 3, 'END;');

-- Functions whose bodies hold «;»: plain $$, a tag, nested tags, BEGIN ATOMIC.
CREATE FUNCTION f_dollar(a integer) RETURNS text LANGUAGE sql IMMUTABLE
  AS $$ SELECT 'a;b' || a::text; $$;
CREATE FUNCTION f_tag(a integer) RETURNS text LANGUAGE plpgsql
  AS $body$
BEGIN
  -- a comment; with $$ in it
  IF a < 0 THEN
    RETURN 'neg;';
  END IF;
  RETURN 'x;' || a::text || $$;y$$;
END;
$body$;
CREATE FUNCTION f_nested(a integer) RETURNS text LANGUAGE sql
  AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;
CREATE FUNCTION sign_word(a integer) RETURNS text LANGUAGE sql
BEGIN ATOMIC
  SELECT CASE WHEN a >= 0 THEN 'pos;' ELSE 'neg;' END;
END;
CREATE PROCEDURE log_twice(msg text) LANGUAGE sql
BEGIN ATOMIC
  INSERT INTO audit (msg) VALUES (msg || ';1');
  INSERT INTO audit (msg) VALUES (msg || ';2');
END;

-- A trigger, and a rule with two actions.
CREATE FUNCTION notes_touch() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  NEW.title := NEW.title || ';';
  RETURN NEW;
END;
$$;
CREATE TRIGGER notes_touch BEFORE UPDATE ON notes FOR EACH ROW EXECUTE FUNCTION notes_touch();
CREATE RULE notes_delete_log AS ON DELETE TO notes
  DO ( INSERT INTO audit (msg) VALUES ('deleted; ' || OLD.id); INSERT INTO audit (msg) VALUES ('twice;'); );

-- Views.
CREATE VIEW note_summary AS
  SELECT id, title, f_dollar(id) AS d, sign_word(id - 100) AS s, 'semi;colon -- not a comment' AS c
    FROM notes WHERE body IS NOT NULL;
CREATE MATERIALIZED VIEW mood_counts AS SELECT mood, count(*) AS n FROM notes GROUP BY mood;

-- A second schema, with a table, a function and a comment.
CREATE SCHEMA "Ledger";
CREATE TABLE "Ledger"."Entries" (
  "Id" integer PRIMARY KEY,
  "Amount; $1" numeric(10,2),
  memo text
);
INSERT INTO "Ledger"."Entries"
SELECT i, i * 3.5, CASE WHEN i % 2 = 0 THEN 'memo $1 ' || i ELSE E'memo\t\\' || i END
  FROM generate_series(1, 1200) AS s(i);
CREATE FUNCTION "Ledger".total() RETURNS numeric LANGUAGE sql STABLE
  AS $fn$ SELECT sum("Amount; $1") FROM "Ledger"."Entries"; $fn$;
COMMENT ON SCHEMA "Ledger" IS 'the ledger; it''s here';
COMMENT ON TABLE notes IS 'notes; with a ''quote'' and a \ backslash';

-- Owners and grants: a role whose name needs quotes, and a grant made by a role that is not the
-- owner (pg_dump writes it between SET SESSION AUTHORIZATION and RESET SESSION AUTHORIZATION).
ALTER TABLE "Ledger"."Entries" OWNER TO app_owner;
ALTER SCHEMA "Ledger" OWNER TO app_owner;
GRANT SELECT ON notes TO "Report ""Reader""; x";
GRANT USAGE ON SCHEMA "Ledger" TO "Report ""Reader""; x";
SET ROLE app_owner;
GRANT SELECT ON "Ledger"."Entries" TO "Report ""Reader""; x" WITH GRANT OPTION;
RESET ROLE;
SET ROLE "Report ""Reader""; x";
GRANT SELECT ON "Ledger"."Entries" TO report_viewer;
RESET ROLE;

-- Large objects larger than a part: 100 KiB and 640 KiB of bytes that do not repeat. pg_dump
-- writes them in hex, 16 KiB to a lowrite call: 200 KiB and 1.3 MiB of dump.
SELECT lo_from_bytea(424201, (SELECT string_agg(decode(md5('lo1;' || i), 'hex'), ''::bytea ORDER BY i)
                                FROM generate_series(1, 6400) AS s(i)));
SELECT lo_from_bytea(424202, (SELECT string_agg(decode(md5('lo2;' || i), 'hex'), ''::bytea ORDER BY i)
                                FROM generate_series(1, 40960) AS s(i)));
SELECT lo_from_bytea(424203, '\x00'::bytea);
COMMENT ON LARGE OBJECT 424201 IS 'a large object; it''s 100 KiB';
ALTER LARGE OBJECT 424202 OWNER TO app_owner;
GRANT SELECT ON LARGE OBJECT 424201 TO "Report ""Reader""; x";

ANALYZE;
