USE db;
INSERT INTO t VALUES (1,'a'),(2,'b'),