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
CREATE TABLE public.t (a integer, b text);
COPY public.t (a, b) FROM stdin;
0	row 0; not a statement
1	row 1; not a statement
2	row 2; not a statement
3	row 3; not a statement
4	row 4; not a statement
5	row 5; not a statement
6	row 6; not a statement
7	row 7; not a statement
8	row 8; not a statement
9	row 9; not a statement
10	row 10; not a statement
11	row 11; not a statement
12	row 12; not a statement
13	row 13; not a statement
14	row 14; not a statement
15	row 15; not a statement
16	row 16; not a statement
17	row 17; not a statement
18	row 18; not a statement
19	row 19; not a statement
20	row 20; not a statement
21	row 21; not a statement
22	row 22; not a statement
23	row 23; not a statement
24	row 24; not a statement
25	row 25; not a statement
26	row 26; not a statement
27	row 27; not a statement
28	row 28; not a statement
29	row 29; not a statement
30	row 30; not a statement
31	row 31; not a statement
32	row 32; not a statement
33	row 33; not a statement
34	row 34; not a statement
35	row 35; not a statement
36	row 36; not a statement
37	row 37; not a statement
38	row 38; not a statement
39	row 39; not a statement
40	row 40; not a statement
41	row 41; not a statement
42	row 42; not a statement
43	row 43; not a statement
44	row 44; not a statement
45	row 45; not a statement
46	row 46; not a statement
47	row 47; not a statement
48	row 48; not a statement
49	row 49; not a statement
50	row 50; not a statement
51	row 51; not a statement
52	row 52; not a statement
53	row 53; not a statement
54	row 54; not a statement
55	row 55; not a statement
56	row 56; not a statement
57	row 57; not a statement
58	row 58; not a statement
59	row 59; not a statement
60	row 60; not a statement
61	row 61; not a statement
62	row 62; not a statement
63	row 63; not a statement
64	row 64; not a statement
65	row 65; not a statement
66	row 66; not a statement
67	row 67; not a statement
68	row 68; not a statement
69	row 69; not a statement
70	row 70; not a statement
71	row 71; not a statement
72	row 72; not a statement
73	row 73; not a statement
74	row 74; not a statement
75	row 75; not a statement
76	row 76; not a statement
77	row 77; not a statement
78	row 78; not a statement
79	row 79; not a statement
80	row 80; not a statement
81	row 81; not a statement
82	row 82; not a statement
83	row 83; not a statement
84	row 84; not a statement
85	row 85; not a statement
86	row 86; not a statement
87	row 87; not a statement
88	row 88; not a statement
89	row 89; not a statement
