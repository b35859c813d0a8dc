--
-- PostgreSQL database cluster dump
--

\restrict Xq3ZlW0tLh8mN2pR7sV4yB6dF1gJ9kC5oE0uA2iT8wQ3eY7rU4zP6xS1vH5nM9b

SET default_transaction_read_only = off;

SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;

CREATE ROLE "Report ""Reader""; x";
ALTER ROLE "Report ""Reader""; x" WITH NOSUPERUSER INHERIT NOLOGIN;

\unrestrict Xq3ZlW0tLh8mN2pR7sV4yB6dF1gJ9kC5oE0uA2iT8wQ3eY7rU4zP6xS1vH5nM9b

\connect template1

\restrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX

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

\unrestrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX

\restrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX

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
CREATE DATABASE "x-ü" WITH TEMPLATE = template0 ENCODING = 'UTF8' LOCALE = 'C';

ALTER DATABASE "x-ü" OWNER TO postgres;

\unrestrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX
\encoding SQL_ASCII
\connect -reuse-previous=on "dbname='x-ü'"
\restrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX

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
CREATE TABLE public."wörter" (id integer, wort text, note text);
COPY public."wörter" (id, wort, note) FROM stdin;
0	Grüße 0	ß\\
1	Grüße 1	ß\\
2	Grüße 2	ß\\
3	Grüße 3	ß\\
4	Grüße 4	ß\\
5	Grüße 5	ß\\
6	Grüße 6	ß\\
7	Grüße 7	ß\\
8	Grüße 8	ß\\
9	Grüße 9	ß\\
10	Grüße 10	ß\\
11	Grüße 11	ß\\
12	Grüße 12	ß\\
13	Grüße 13	ß\\
14	Grüße 14	ß\\
15	Grüße 15	ß\\
16	Grüße 16	ß\\
17	Grüße 17	ß\\
18	Grüße 18	ß\\
19	Grüße 19	ß\\
20	Grüße 20	ß\\
21	Grüße 21	ß\\
22	Grüße 22	ß\\
23	Grüße 23	ß\\
24	Grüße 24	ß\\
25	Grüße 25	ß\\
26	Grüße 26	ß\\
27	Grüße 27	ß\\
28	Grüße 28	ß\\
29	Grüße 29	ß\\
30	Grüße 30	ß\\
31	Grüße 31	ß\\
32	Grüße 32	ß\\
33	Grüße 33	ß\\
34	Grüße 34	ß\\
35	Grüße 35	ß\\
36	Grüße 36	ß\\
37	Grüße 37	ß\\
38	Grüße 38	ß\\
39	Grüße 39	ß\\
\.

\unrestrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX

\connect shop
\restrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX
SELECT 1;
\unrestrict b9Mn5Hv1Sx6Pz4Ur7Ye3Qw8Ti2Au0Eo5Ck9Jg1Fd6By4Vs7Rp2Nm8hLt0WlZ3qX
