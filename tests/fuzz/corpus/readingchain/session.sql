SET NAMES utf8mb4;
SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';
SET character_set_client = utf8mb4;
USE `shop`;
use other
;
SET time_zone = '+00:00';
SET NAMES utf8;USE`db`;
SELECT 1;
