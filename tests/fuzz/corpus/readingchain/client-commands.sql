use db
charset utf8mb4
\u other -- c
USE x;
source f.sql
SELECT 1;
