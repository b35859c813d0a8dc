-- crlf
SET NAMES utf8;
USE db;
INSERT INTO t VALUES (1,'a'),
(2,'b');
DELIMITER ;;
SELECT 1;;
DELIMITER ;
