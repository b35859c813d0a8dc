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
SET default_with_oids = false;
SET search_path = "Ledger", pg_catalog;
SET default_tablespace = '';
SET default_table_access_method = heap;
CREATE TABLE entries (id integer, memo text);
COPY entries (id, memo) FROM stdin;
0	r 0
1	r 1
2	r 2
3	r 3
4	r 4
5	r 5
6	r 6
7	r 7
8	r 8
9	r 9
10	r 10
11	r 11
12	r 12
13	r 13
14	r 14
15	r 15
16	r 16
17	r 17
18	r 18
19	r 19
20	r 20
21	r 21
22	r 22
23	r 23
24	r 24
25	r 25
26	r 26
27	r 27
28	r 28
29	r 29
30	r 30
31	r 31
32	r 32
33	r 33
34	r 34
35	r 35
36	r 36
37	r 37
38	r 38
39	r 39
40	r 40
41	r 41
42	r 42
43	r 43
44	r 44
45	r 45
46	r 46
47	r 47
48	r 48
49	r 49
50	r 50
51	r 51
52	r 52
53	r 53
54	r 54
55	r 55
56	r 56
57	r 57
58	r 58
59	r 59
60	r 60
61	r 61
62	r 62
63	r 63
64	r 64
65	r 65
66	r 66
67	r 67
68	r 68
69	r 69
70	r 70
71	r 71
72	r 72
73	r 73
74	r 74
75	r 75
76	r 76
77	r 77
78	r 78
79	r 79
\.

SET default_tablespace = fast;
SET search_path = public, pg_catalog;
SET SESSION AUTHORIZATION "Report ""Reader""; x";
GRANT SELECT ON TABLE "Ledger"."Entries" TO report_viewer;
RESET SESSION AUTHORIZATION;
BEGIN;
COPY entries (id, memo) FROM stdin;
0	r 0
1	r 1
2	r 2
3	r 3
4	r 4
5	r 5
6	r 6
7	r 7
8	r 8
9	r 9
10	r 10
11	r 11
12	r 12
13	r 13
14	r 14
15	r 15
16	r 16
17	r 17
18	r 18
19	r 19
20	r 20
21	r 21
22	r 22
23	r 23
24	r 24
25	r 25
26	r 26
27	r 27
28	r 28
29	r 29
30	r 30
31	r 31
32	r 32
33	r 33
34	r 34
35	r 35
36	r 36
37	r 37
38	r 38
39	r 39
40	r 40
41	r 41
42	r 42
43	r 43
44	r 44
45	r 45
46	r 46
47	r 47
48	r 48
49	r 49
50	r 50
51	r 51
52	r 52
53	r 53
54	r 54
55	r 55
56	r 56
57	r 57
58	r 58
59	r 59
60	r 60
61	r 61
62	r 62
63	r 63
64	r 64
65	r 65
66	r 66
67	r 67
68	r 68
69	r 69
70	r 70
71	r 71
72	r 72
73	r 73
74	r 74
75	r 75
76	r 76
77	r 77
78	r 78
79	r 79
\.
COMMIT;
START TRANSACTION;
INSERT INTO entries VALUES (1, 'x;');
END;
