--
-- PostgreSQL database dump
--

\restrict Xq3ZlW0tLh8mN2pR7sV4yB6dF1gJ9kC5oE0uA2iT8wQ3eY7rU4zP6xS1vH5nM9b

-- Dumped from database version 15.18 (Debian 15.18-0+deb12u1)
-- Dumped by pg_dump version 15.18 (Debian 15.18-0+deb12u1)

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

SET default_tablespace = '';

SET default_table_access_method = heap;

--
-- Name: item; Type: TABLE; Schema: public; Owner: postgres
--

CREATE TABLE public.item (
    id integer NOT NULL,
    name text,
    day date,
    note text DEFAULT 'it''s; \'::text
);


ALTER TABLE public.item OWNER TO postgres;

--
-- Data for Name: item; Type: TABLE DATA; Schema: public; Owner: postgres
--

COPY public.item (id, name, day, note) FROM stdin;
0	name 0	2024-01-01	\N
1	name 1	2024-01-02	\N
2	name 2	2024-01-03	\N
3	name 3	2024-01-04	\N
4	name 4	2024-01-05	\N
5	name 5	2024-01-06	\N
6	name 6	2024-01-07	\N
7	name 7	2024-01-08	\N
8	name 8	2024-01-09	\N
9	name 9	2024-01-10	\N
10	name 10	2024-01-11	\N
11	name 11	2024-01-12	\N
12	name 12	2024-01-13	\N
13	name 13	2024-01-14	\N
14	name 14	2024-01-15	\N
15	name 15	2024-01-16	\N
16	name 16	2024-01-17	\N
17	name 17	2024-01-18	\N
18	name 18	2024-01-19	\N
19	name 19	2024-01-20	\N
20	name 20	2024-01-21	\N
21	name 21	2024-01-22	\N
22	name 22	2024-01-23	\N
23	name 23	2024-01-24	\N
24	name 24	2024-01-25	\N
25	name 25	2024-01-26	\N
26	name 26	2024-01-27	\N
27	name 27	2024-01-28	\N
28	name 28	2024-01-01	\N
29	name 29	2024-01-02	\N
30	name 30	2024-01-03	\N
31	name 31	2024-01-04	\N
32	name 32	2024-01-05	\N
33	name 33	2024-01-06	\N
34	name 34	2024-01-07	\N
35	name 35	2024-01-08	\N
36	name 36	2024-01-09	\N
37	name 37	2024-01-10	\N
38	name 38	2024-01-11	\N
39	name 39	2024-01-12	\N
40	name 40	2024-01-13	\N
41	name 41	2024-01-14	\N
42	name 42	2024-01-15	\N
43	name 43	2024-01-16	\N
44	name 44	2024-01-17	\N
45	name 45	2024-01-18	\N
46	name 46	2024-01-19	\N
47	name 47	2024-01-20	\N
48	name 48	2024-01-21	\N
49	name 49	2024-01-22	\N
50	name 50	2024-01-23	\N
51	name 51	2024-01-24	\N
52	name 52	2024-01-25	\N
53	name 53	2024-01-26	\N
54	name 54	2024-01-27	\N
55	name 55	2024-01-28	\N
56	name 56	2024-01-01	\N
57	name 57	2024-01-02	\N
58	name 58	2024-01-03	\N
59	name 59	2024-01-04	\N
\.


--
-- PostgreSQL database dump complete
--

\unrestrict Xq3ZlW0tLh8mN2pR7sV4yB6dF1gJ9kC5oE0uA2iT8wQ3eY7rU4zP6xS1vH5nM9b

