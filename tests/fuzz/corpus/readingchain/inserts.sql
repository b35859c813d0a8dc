INSERT INTO `t` VALUES (1,'a;b',NULL),(2,'c\'d',-3.5e2),
(3,'(x)',0x4142);
INSERT INTO t (a,b) VALUES (1,(2)) ,(3,'x)y') ON DUPLICATE KEY UPDATE b = VALUES(b);
REPLACE INTO t VALUES (4,'e'),(5,'f');
insert ignore into t values(6,'g');
INSERT INTO t SELECT * FROM u;
INSERT INTO t VALUES (7),(8) AS n ON DUPLICATE KEY UPDATE a = n.a;
