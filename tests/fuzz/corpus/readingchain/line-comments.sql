-- dump header
#hash comment ; ' "
SELECT 1 -- trailing
, 2 # hash
FROM dual;
--	after a tab
--
SELECT a--not a comment
- -1, ---- x
FROM t;
SELECT x# glued to a word
AND y;
-- at the end, no line feed