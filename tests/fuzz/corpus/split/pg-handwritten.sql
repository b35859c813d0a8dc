CREATE TABLE t (a int, b text, c text);
COPY t FROM stdin WITH (FORMAT csv);
0,"multi
line; 0","\."
1,"multi
line; 1","\."
2,"multi
line; 2","\."
3,"multi
line; 3","\."
4,"multi
line; 4","\."
5,"multi
line; 5","\."
6,"multi
line; 6","\."
7,"multi
line; 7","\."
8,"multi
line; 8","\."
9,"multi
line; 9","\."
10,"multi
line; 10","\."
11,"multi
line; 11","\."
12,"multi
line; 12","\."
13,"multi
line; 13","\."
14,"multi
line; 14","\."
15,"multi
line; 15","\."
16,"multi
line; 16","\."
17,"multi
line; 17","\."
18,"multi
line; 18","\."
19,"multi
line; 19","\."
20,"multi
line; 20","\."
21,"multi
line; 21","\."
22,"multi
line; 22","\."
23,"multi
line; 23","\."
24,"multi
line; 24","\."
25,"multi
line; 25","\."
26,"multi
line; 26","\."
27,"multi
line; 27","\."
28,"multi
line; 28","\."
29,"multi
line; 29","\."
30,"multi
line; 30","\."
31,"multi
line; 31","\."
32,"multi
line; 32","\."
33,"multi
line; 33","\."
34,"multi
line; 34","\."
35,"multi
line; 35","\."
36,"multi
line; 36","\."
37,"multi
line; 37","\."
38,"multi
line; 38","\."
39,"multi
line; 39","\."
\.
COPY t FROM '/tmp/none.csv';
COPY t TO stdout;
copy t (a) from stdin;
1
2
\.
DO $$ BEGIN RAISE NOTICE 'hello; %', 1; END $$;
SELECT 1;
