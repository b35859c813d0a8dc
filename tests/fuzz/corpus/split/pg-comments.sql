/* outer /* inner; ' " $$ */ still a comment; */ SELECT 1;
SELECT 2 -- a comment; 'not a quote
  + 3;
SELECT 4/* glued */+5;/**/SELECT 6;
/* /* /* three deep; */ two; */ one; */
SELECT 7; -- $$ never opened
SELECT '/* not a comment', "-- nor this", $$/* nor */$$;
/* block 0; /* nested 0; */ */ INSERT INTO t VALUES (0, '--;'); -- c 0
/* block 1; /* nested 1; */ */ INSERT INTO t VALUES (1, '--;'); -- c 1
/* block 2; /* nested 2; */ */ INSERT INTO t VALUES (2, '--;'); -- c 2
/* block 3; /* nested 3; */ */ INSERT INTO t VALUES (3, '--;'); -- c 3
/* block 4; /* nested 4; */ */ INSERT INTO t VALUES (4, '--;'); -- c 4
/* block 5; /* nested 5; */ */ INSERT INTO t VALUES (5, '--;'); -- c 5
/* block 6; /* nested 6; */ */ INSERT INTO t VALUES (6, '--;'); -- c 6
/* block 7; /* nested 7; */ */ INSERT INTO t VALUES (7, '--;'); -- c 7
/* block 8; /* nested 8; */ */ INSERT INTO t VALUES (8, '--;'); -- c 8
/* block 9; /* nested 9; */ */ INSERT INTO t VALUES (9, '--;'); -- c 9
/* block 10; /* nested 10; */ */ INSERT INTO t VALUES (10, '--;'); -- c 10
/* block 11; /* nested 11; */ */ INSERT INTO t VALUES (11, '--;'); -- c 11
/* block 12; /* nested 12; */ */ INSERT INTO t VALUES (12, '--;'); -- c 12
/* block 13; /* nested 13; */ */ INSERT INTO t VALUES (13, '--;'); -- c 13
/* block 14; /* nested 14; */ */ INSERT INTO t VALUES (14, '--;'); -- c 14
/* block 15; /* nested 15; */ */ INSERT INTO t VALUES (15, '--;'); -- c 15
/* block 16; /* nested 16; */ */ INSERT INTO t VALUES (16, '--;'); -- c 16
/* block 17; /* nested 17; */ */ INSERT INTO t VALUES (17, '--;'); -- c 17
/* block 18; /* nested 18; */ */ INSERT INTO t VALUES (18, '--;'); -- c 18
/* block 19; /* nested 19; */ */ INSERT INTO t VALUES (19, '--;'); -- c 19
/* block 20; /* nested 20; */ */ INSERT INTO t VALUES (20, '--;'); -- c 20
/* block 21; /* nested 21; */ */ INSERT INTO t VALUES (21, '--;'); -- c 21
/* block 22; /* nested 22; */ */ INSERT INTO t VALUES (22, '--;'); -- c 22
/* block 23; /* nested 23; */ */ INSERT INTO t VALUES (23, '--;'); -- c 23
/* block 24; /* nested 24; */ */ INSERT INTO t VALUES (24, '--;'); -- c 24
/* block 25; /* nested 25; */ */ INSERT INTO t VALUES (25, '--;'); -- c 25
/* block 26; /* nested 26; */ */ INSERT INTO t VALUES (26, '--;'); -- c 26
/* block 27; /* nested 27; */ */ INSERT INTO t VALUES (27, '--;'); -- c 27
/* block 28; /* nested 28; */ */ INSERT INTO t VALUES (28, '--;'); -- c 28
/* block 29; /* nested 29; */ */ INSERT INTO t VALUES (29, '--;'); -- c 29
/* left open at the end /* ;