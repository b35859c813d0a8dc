SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;
CREATE FUNCTION public.f_dollar(a integer) RETURNS text
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT 'a;b' || a::text; $$;

CREATE FUNCTION public.f_tag(a integer) RETURNS text
    LANGUAGE plpgsql
    AS $body$
BEGIN
  -- a comment; with $$ in it
  IF a < 0 THEN
    RETURN 'neg;';
  END IF;
  RETURN 'x;' || a::text || $$;y$$;
END;
$body$;

CREATE FUNCTION public.f_nested(a integer) RETURNS text
    LANGUAGE sql
    AS $_$ SELECT $q$;$$ nested $$;$q$ || a::text; $_$;

CREATE TABLE public."x$y$" (delimiter text, go integer, "$tag$" text);
SELECT x$y$ FROM t$1 WHERE a = $1 AND b = $2;
PREPARE p(int) AS SELECT $1 + 1; EXECUTE p(1);
CREATE FUNCTION public."ü$"() RETURNS text LANGUAGE sql AS $ü$ SELECT ';' $ü$;
CREATE FUNCTION public.long() RETURNS text LANGUAGE sql AS $long$
  SELECT 'line 0; -- $$ /* ''';
  SELECT 'line 1; -- $$ /* ''';
  SELECT 'line 2; -- $$ /* ''';
  SELECT 'line 3; -- $$ /* ''';
  SELECT 'line 4; -- $$ /* ''';
  SELECT 'line 5; -- $$ /* ''';
  SELECT 'line 6; -- $$ /* ''';
  SELECT 'line 7; -- $$ /* ''';
  SELECT 'line 8; -- $$ /* ''';
  SELECT 'line 9; -- $$ /* ''';
  SELECT 'line 10; -- $$ /* ''';
  SELECT 'line 11; -- $$ /* ''';
  SELECT 'line 12; -- $$ /* ''';
  SELECT 'line 13; -- $$ /* ''';
  SELECT 'line 14; -- $$ /* ''';
  SELECT 'line 15; -- $$ /* ''';
  SELECT 'line 16; -- $$ /* ''';
  SELECT 'line 17; -- $$ /* ''';
  SELECT 'line 18; -- $$ /* ''';
  SELECT 'line 19; -- $$ /* ''';
  SELECT 'line 20; -- $$ /* ''';
  SELECT 'line 21; -- $$ /* ''';
  SELECT 'line 22; -- $$ /* ''';
  SELECT 'line 23; -- $$ /* ''';
  SELECT 'line 24; -- $$ /* ''';
  SELECT 'line 25; -- $$ /* ''';
  SELECT 'line 26; -- $$ /* ''';
  SELECT 'line 27; -- $$ /* ''';
  SELECT 'line 28; -- $$ /* ''';
  SELECT 'line 29; -- $$ /* ''';
  SELECT 'line 30; -- $$ /* ''';
  SELECT 'line 31; -- $$ /* ''';
  SELECT 'line 32; -- $$ /* ''';
  SELECT 'line 33; -- $$ /* ''';
  SELECT 'line 34; -- $$ /* ''';
  SELECT 'line 35; -- $$ /* ''';
  SELECT 'line 36; -- $$ /* ''';
  SELECT 'line 37; -- $$ /* ''';
  SELECT 'line 38; -- $$ /* ''';
  SELECT 'line 39; -- $$ /* ''';
  SELECT 'line 40; -- $$ /* ''';
  SELECT 'line 41; -- $$ /* ''';
  SELECT 'line 42; -- $$ /* ''';
  SELECT 'line 43; -- $$ /* ''';
  SELECT 'line 44; -- $$ /* ''';
  SELECT 'line 45; -- $$ /* ''';
  SELECT 'line 46; -- $$ /* ''';
  SELECT 'line 47; -- $$ /* ''';
  SELECT 'line 48; -- $$ /* ''';
  SELECT 'line 49; -- $$ /* ''';
$long$;
SELECT $a$ $b$ ; $a$, $$$$, $1$;
