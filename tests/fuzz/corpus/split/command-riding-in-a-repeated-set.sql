SET NAMES utf8mb4;
SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO';
SET character_set_client = utf8m



























\.

COPY pubicbOl.lnks (t) FROM st$d)nset\N

\NT NAMES utf4;USE`db`;
SELECT 1;
