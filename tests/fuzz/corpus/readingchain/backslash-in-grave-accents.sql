CREATE TABLE `dir\` (`a\` int);
INSERT INTO `dir\` VALUES (1),(2);
SELECT 1;
