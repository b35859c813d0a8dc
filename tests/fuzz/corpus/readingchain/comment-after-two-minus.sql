SELECT 5 ---- note
3;
SELECT 5 --# note
 3;
