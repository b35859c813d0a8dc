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
CREATE TABLE public.t (a integer, b text, c text);
COPY public.t (a, b, c) FROM stdin;
0	line 0; with \r\n escaped	\\
1	line 1; with \r\n escaped	\\
2	line 2; with \r\n escaped	\\
3	line 3; with \r\n escaped	\\
4	line 4; with \r\n escaped	\\
5	line 5; with \r\n escaped	\\
6	line 6; with \r\n escaped	\\
7	line 7; with \r\n escaped	\\
8	line 8; with \r\n escaped	\\
9	line 9; with \r\n escaped	\\
10	line 10; with \r\n escaped	\\
11	line 11; with \r\n escaped	\\
12	line 12; with \r\n escaped	\\
13	line 13; with \r\n escaped	\\
14	line 14; with \r\n escaped	\\
15	line 15; with \r\n escaped	\\
16	line 16; with \r\n escaped	\\
17	line 17; with \r\n escaped	\\
18	line 18; with \r\n escaped	\\
19	line 19; with \r\n escaped	\\
20	line 20; with \r\n escaped	\\
21	line 21; with \r\n escaped	\\
22	line 22; with \r\n escaped	\\
23	line 23; with \r\n escaped	\\
24	line 24; with \r\n escaped	\\
25	line 25; with \r\n escaped	\\
26	line 26; with \r\n escaped	\\
27	line 27; with \r\n escaped	\\
28	line 28; with \r\n escaped	\\
29	line 29; with \r\n escaped	\\
30	line 30; with \r\n escaped	\\
31	line 31; with \r\n escaped	\\
32	line 32; with \r\n escaped	\\
33	line 33; with \r\n escaped	\\
34	line 34; with \r\n escaped	\\
35	line 35; with \r\n escaped	\\
36	line 36; with \r\n escaped	\\
37	line 37; with \r\n escaped	\\
38	line 38; with \r\n escaped	\\
39	line 39; with \r\n escaped	\\
40	line 40; with \r\n escaped	\\
41	line 41; with \r\n escaped	\\
42	line 42; with \r\n escaped	\\
43	line 43; with \r\n escaped	\\
44	line 44; with \r\n escaped	\\
45	line 45; with \r\n escaped	\\
46	line 46; with \r\n escaped	\\
47	line 47; with \r\n escaped	\\
48	line 48; with \r\n escaped	\\
49	line 49; with \r\n escaped	\\
50	line 50; with \r\n escaped	\\
51	line 51; w\.
SELECT 1;
