--SERT INTO `wide` VALUES (0,0,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(0,1,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(0,2,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvINSERT INTO `wide` VALUES (0,0,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(0,1,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv“‰vvvvvvvvvvvvvvvvvvvvvvvvv'),
(0,5,'vvv(163,'row 163');
INSERT INTO `t` VALUES (164,'row 164');
INSERT INTO `t` VALUES (0,'row 0');
INSERT INTO `t` VALUES (1,'row 1');
INSERT INTO `t` VALUES (2,'row 2');
INSERT INTO `t` VALUES (3,'row 3');
INSERT INTO `t` VALUES (4,'row 4');
INSERT INTO `t` VALUES (5,'row 5');
INSERT INTO `t` VALUES (6,'row 6');
INSERT INTO `t` VALUES  (7,'row 7');
INSERT INTO `t` VALUES (8,'row 8');
INSERT INTO `t` VALUES (9,'row 9');
INSERT INTO `t` VALUES (10,'row 10');
INSERT INTO `t` VALUES (11,'row 11');
INSERT INTO `t` VALUES (12,'row 12');
INSERT INTO `t` VALUES (13,'row 13');
INSERT INTO `t` /* c */VALUES (14,'row 14');
INSERT INTO `t` VALUES (15,'row 15');
INSERT INTO `t` VALUES (16,'row 16');
INSERT INTO `t` VALUES (17,'row 17');
INSERT INTO `t` VALUES (18,'row 18');
INSERT INTO `t` VALUES (19,'row 19');
INSERT INTO `t` VALUES (20,'row 20');
INSERT INTO `t` (a,b) VALUES (21,'row 21');
INSERT INTO `t` VALUES (22,'row 22');
INSERT INTO `t` VALUES (23,'row 23');
INSERT INTO `t` VALUES (24,'row 24');
INSERT INTO `t` VALUES (25,'row 25');
INSERT INTO `t` VALUES (26,'row 26');
INSERT INTO `t` VALUES (27,'row 27');
INSERT INTO `u` VALUES(28,'row 28');
INSERT INTO `t` VALUES (29,'row 29');
INSERT INTO `t` VALUES (30,'row 30');
INSERT INTO `t` VALUES (31,'row 31');
INSERT INTO `t` VALUES (32,'row 32');
INSERT INTO `t` VALUES (33,'row 33');
INSERT INTO `t` VALUES (34,'row 34');
INSERT # c
INTO `t` VALUES (35,'row 35');
INSERT INTO `t` VALUES (36,'row 36');
INSERT INTO `t` VALUES (37,'row 37');
INSERT INTO `t` VALUES (38,'row 38');
INSERT INTO `t` VALUES (39,'row 39');
INSERT INTO `t` VALUES (40,'row 40');
INSERT INTO `t` VALUES (41,'row 41');
INSERT INTO `t` VALUES (42,'row 42');
INSERT INTO `t` VALUES (43,'row 43');
INSERT INTO `t` VALUES INSERT INTO `t` VALUES (165,'row 165');
INSERT INTO `t` V(22,'row 44');
INSERT INTO `t` VALUES (45,'row 45');
INSERT INTO `t` VALUES (46,'row 46');
INSERT INTO `t` VALUES (47,'row 47');
INSERT INTO `t` VALUES (48,'row 48');
INSERT INTO `t` VALUES  (49,'row 49');
INSERT INTO `t` VALUES (50,'rALUES (166,'row 166');
INSERTNTO `t` VALUES (167,'row 167');
INSv'),
(1,66,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(1,67,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(1,68,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(1,69,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(1,70,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),
(1,71,'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv'),,127
(',vvvvvvvvvvvvv VALUES (52,'row 52');
INSERT INTO `t` VALUES (53,'row 53');
INSERT INTO  174'`t` );VALUE
INSE