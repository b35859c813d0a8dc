-- Source databases of the round-trip test, loaded once with
--   mariadb --comments --default-character-set=utf8mb4
-- Everything here is chosen to trip a splitter that cuts SQL without reading it: child tables
-- that sort before their parents, text full of ; , ( ) ' " \ -- # /* and line breaks, every byte
-- value in binary columns, routine and trigger bodies with comments of every kind, and enough
-- rows that a 64 KiB maximum cuts the big INSERT statements many times.

CREATE DATABASE shop DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
CREATE DATABASE archive DEFAULT CHARACTER SET latin1 COLLATE latin1_swedish_ci;
CREATE DATABASE bigrows DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;
CREATE DATABASE upsert DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

USE shop;

CREATE TABLE customer (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  name VARCHAR(200) NOT NULL,
  city VARCHAR(100) NULL,
  note TEXT NULL,
  born DATE NULL,
  created TIMESTAMP(3) NOT NULL DEFAULT CURRENT_TIMESTAMP(3),
  balance DECIMAL(14,4) NOT NULL DEFAULT 0,
  profile JSON NULL,
  order_count INT NOT NULL DEFAULT 0,
  UNIQUE KEY uq_customer_name (name(100))
) ENGINE=InnoDB;

CREATE TABLE product (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  sku CHAR(12) CHARACTER SET ascii NOT NULL,
  title VARCHAR(255) NOT NULL,
  price DECIMAL(12,2) NOT NULL,
  price_gross DECIMAL(14,4) AS (price * 1.19) STORED,
  title_length INT AS (CHAR_LENGTH(title)) VIRTUAL,
  UNIQUE KEY uq_product_sku (sku)
) ENGINE=InnoDB;

-- order_head sorts after its child line_item, customer before it.
CREATE TABLE order_head (
  id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
  customer_id INT UNSIGNED NOT NULL,
  ordered_at DATETIME(6) NOT NULL,
  status ENUM('new','paid','shipped','cancelled') NOT NULL DEFAULT 'new',
  flags SET('gift','express','fragile') NOT NULL DEFAULT '',
  remark VARCHAR(500) NULL,
  CONSTRAINT fk_order_customer FOREIGN KEY (customer_id) REFERENCES customer (id) ON DELETE CASCADE
) ENGINE=InnoDB;

-- Child of order_head and product, both of which sort after it.
CREATE TABLE line_item (
  order_id INT UNSIGNED NOT NULL,
  pos SMALLINT UNSIGNED NOT NULL,
  product_id INT UNSIGNED NOT NULL,
  qty INT NOT NULL,
  unit_price DECIMAL(12,2) NOT NULL,
  line_total DECIMAL(14,2) AS (qty * unit_price) STORED,
  label VARCHAR(64) AS (CONCAT(qty, ' x #', product_id)) VIRTUAL,
  PRIMARY KEY (order_id, pos),
  CONSTRAINT fk_line_order FOREIGN KEY (order_id) REFERENCES order_head (id),
  CONSTRAINT fk_line_product FOREIGN KEY (product_id) REFERENCES product (id)
) ENGINE=InnoDB;

CREATE TABLE audit_log (
  id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  happened DATETIME NOT NULL,
  message VARCHAR(400) NOT NULL
) ENGINE=InnoDB;

CREATE TABLE blob_store (
  id SMALLINT UNSIGNED NOT NULL PRIMARY KEY,
  one_byte BINARY(1) NULL,
  prefix VARBINARY(256) NULL,
  payload BLOB NULL,
  bits BIT(9) NULL
) ENGINE=InnoDB;

CREATE TABLE measure (
  id INT NOT NULL PRIMARY KEY,
  exact DECIMAL(30,10) NULL,
  approx DOUBLE NULL,
  day DATE NULL,
  at_time TIME(3) NULL,
  in_year YEAR NULL,
  doc JSON NULL,
  CHECK (JSON_VALID(doc))
) ENGINE=InnoDB;

-- Reserved words as names; the dump quotes them.
CREATE TABLE `select` (
  `from` INT NOT NULL PRIMARY KEY,
  `where` VARCHAR(50) NULL,
  `values` VARCHAR(50) NULL
) ENGINE=InnoDB;

CREATE TABLE empty_table (
  id INT NOT NULL PRIMARY KEY,
  nothing VARCHAR(10) NULL
) ENGINE=InnoDB;

CREATE TABLE note (
  id INT UNSIGNED NOT NULL PRIMARY KEY,
  customer_id INT UNSIGNED NULL,
  body TEXT NULL,
  short_body VARCHAR(100) NULL,
  CONSTRAINT fk_note_customer FOREIGN KEY (customer_id) REFERENCES customer (id)
) ENGINE=InnoDB;

DELIMITER ;;
CREATE TRIGGER customer_after_insert AFTER INSERT ON customer FOR EACH ROW
BEGIN
  /* Every new customer leaves a line in the log; see ticket #42 -- still this comment. */
  -- a dash comment; with a semicolon and a 'quote
  # a hash comment; "with" a double quote
  INSERT INTO audit_log (happened, message)
    VALUES ('2024-01-01 00:00:00', CONCAT('customer;', NEW.id, ' -- ', NEW.name, ' /* ', '#'));
END;;

CREATE TRIGGER order_head_after_insert AFTER INSERT ON order_head FOR EACH ROW
  UPDATE customer SET order_count = order_count + 1 WHERE id = NEW.customer_id;;

CREATE TRIGGER line_item_before_insert BEFORE INSERT ON line_item FOR EACH ROW
BEGIN
  IF NEW.qty < 1 THEN -- no empty lines; ever
    SET NEW.qty = 1;   /* SET inside a body is not a session setting */
  END IF;
END;;
DELIMITER ;

-- Text pieces that break naive cutting, used by the generated rows below.
CREATE TABLE piece (n INT PRIMARY KEY, t VARCHAR(200) CHARACTER SET utf8mb4);
INSERT INTO piece VALUES
  (0, 'plain; with a semicolon;'),
  (1, 'comma, (paren) and ) unbalanced ('),
  (2, 'single '' quote and '''' two'),
  (3, 'double " quote and ""'),
  (4, 'back\\slash \\'' and \\n literally'),
  (5, '-- not a comment'),
  (6, '# not a comment either'),
  (7, '/* not a comment */ and /* unterminated'),
  (8, 'line\nbreak\r\nand\ttab'),
  (9, 'emoji 😀🎉👍🏽 and 🇩🇪'),
  (10, 'CJK 漢字 かな カナ 한국어 中文'),
  (11, 'INSERT INTO note VALUES (1,2,3);'),
  (12, 'DELIMITER ;;'),
  (13, '''),(''),('),
  (14, 'ends in a backslash \\'),
  (15, '/*!40101 SET NAMES latin1 */;'),
  (16, 'SET FOREIGN_KEY_CHECKS=1;'),
  (17, 'Ünïcödé àccents ß Ω'),
  (18, ''),
  (19, 'USE archive;');

INSERT INTO customer (id, name, city, note, born, created, balance, profile)
SELECT seq,
       CONCAT('Customer ', seq, ' ', (SELECT t FROM piece WHERE n = seq % 20)),
       IF(seq % 5 = 0, NULL, ELT(1 + seq % 4, 'Köln', 'Tōkyō 東京', 'São Paulo', 'Zürich; "CH"')),
       IF(seq % 3 = 0, NULL, CONCAT((SELECT t FROM piece WHERE n = (seq * 7) % 20), '\n',
                                    (SELECT t FROM piece WHERE n = (seq * 3) % 20))),
       IF(seq % 11 = 0, NULL, DATE '1950-01-01' + INTERVAL seq * 7 DAY),
       TIMESTAMP '2023-03-26 00:30:00' + INTERVAL seq * 37 MINUTE,
       (seq * 12345.6789) / 7 - 5000,
       IF(seq % 4 = 0, NULL, JSON_OBJECT('seq', seq, 'tags', JSON_ARRAY('a;b', 'c''d', 'e"f', '漢字'),
                                         'nested', JSON_OBJECT('x', seq / 3, 'nil', NULL)))
FROM seq_1_to_1500;

INSERT INTO product (id, sku, title, price)
SELECT seq, CONCAT('SKU-', LPAD(seq, 8, '0')),
       CONCAT('Product ', seq, ': ', (SELECT t FROM piece WHERE n = (seq * 11) % 20)),
       ROUND(seq * 1.37 + 0.99, 2)
FROM seq_1_to_400;

INSERT INTO order_head (id, customer_id, ordered_at, status, flags, remark)
SELECT seq, 1 + (seq * 17) % 1500,
       TIMESTAMP '2024-01-01 08:00:00.123456' + INTERVAL seq * 3607 SECOND,
       ELT(1 + seq % 4, 'new', 'paid', 'shipped', 'cancelled'),
       ELT(1 + seq % 5, '', 'gift', 'express', 'gift,fragile', 'gift,express,fragile'),
       IF(seq % 6 = 0, NULL, (SELECT t FROM piece WHERE n = (seq * 13) % 20))
FROM seq_1_to_2500;

INSERT INTO line_item (order_id, pos, product_id, qty, unit_price)
SELECT o.seq, p.seq, 1 + (o.seq * 31 + p.seq) % 400, CAST((o.seq + p.seq) % 9 AS SIGNED) - 1, ROUND(o.seq * 0.07 + p.seq, 2)
FROM seq_1_to_2500 o JOIN seq_1_to_3 p;

INSERT INTO blob_store (id, one_byte, prefix, payload, bits)
SELECT s.seq, CHAR(s.seq),
       (SELECT GROUP_CONCAT(CHAR(b.seq) ORDER BY b.seq SEPARATOR '') FROM seq_0_to_255 b WHERE b.seq <= s.seq),
       (SELECT GROUP_CONCAT(CHAR(255 - b.seq) ORDER BY b.seq SEPARATOR '') FROM seq_0_to_255 b),
       s.seq * 2
FROM seq_0_to_255 s;
INSERT INTO blob_store VALUES (256, NULL, NULL, NULL, NULL), (257, '', '', '', b'0');

INSERT INTO measure VALUES
  (1, 12345678901234567890.0123456789, 1.7976931348623157e308, '1000-01-01', '-838:59:59.000', 1901, '{"a": [1, 2.5, "x;y"], "b": null}'),
  (2, -0.0000000001, -2.2250738585072014e-308, '9999-12-31', '838:59:59.999', 2155, '"just a string with \\" and ;"'),
  (3, 0, 0, '2024-02-29', '00:00:00', 2000, '[]'),
  (4, NULL, NULL, NULL, NULL, NULL, NULL),
  (5, 0.5, 0.1, '1970-01-01', '12:34:56.789', 1970, '{"emoji": "😀", "cjk": "漢字", "esc": "\\u00e9\\n"}');

INSERT INTO `select` VALUES (1, 'where', 'values'), (2, NULL, '); DROP TABLE `select`; --'), (3, '`backtick`', '``');

INSERT INTO note (id, customer_id, body, short_body)
SELECT seq, IF(seq % 9 = 0, NULL, 1 + seq % 1500),
       CONCAT_WS(' | ', (SELECT t FROM piece WHERE n = seq % 20), (SELECT t FROM piece WHERE n = (seq + 1) % 20),
                 (SELECT t FROM piece WHERE n = (seq * 7 + 3) % 20), seq),
       IF(seq % 10 = 0, NULL, LEFT((SELECT t FROM piece WHERE n = (seq * 3 + 1) % 20), 100))
FROM seq_1_to_4000;

DROP TABLE piece;

CREATE VIEW customer_orders AS
  SELECT c.id AS customer_id, c.name, COUNT(o.id) AS orders, SUM(l.line_total) AS total
  FROM customer c LEFT JOIN order_head o ON o.customer_id = c.id LEFT JOIN line_item l ON l.order_id = o.id
  GROUP BY c.id, c.name;

CREATE VIEW `a view; with "odd" name` AS SELECT 'a;b' AS `x;y`, '--' AS `#`, '/*' AS `*/`;

DELIMITER ;;
CREATE PROCEDURE close_order(IN order_id INT UNSIGNED, OUT affected INT)
  MODIFIES SQL DATA
  COMMENT 'Closes an order; writes the log'
BEGIN
  -- dash comment; with a semicolon and a 'quote
  # hash comment; with "double quotes" and /* an opener
  /* block comment; see ticket #42 -- not a line comment */
  /*
     multi-line block comment
     DELIMITER ;
     ; ; ;
  */
  DECLARE msg VARCHAR(200) DEFAULT 'closing; ''order'' -- now # /* */';
  UPDATE order_head SET status = 'shipped' /* inline */ WHERE id = order_id;
  SET affected = ROW_COUNT(); -- trailing comment
  INSERT INTO audit_log (happened, message) VALUES (NOW(), CONCAT(msg, ' ', order_id, '\n', "x;y"));
END;;

CREATE FUNCTION order_total(order_id INT UNSIGNED) RETURNS DECIMAL(14,2)
  READS SQL DATA
  DETERMINISTIC
BEGIN
  DECLARE total DECIMAL(14,2);   # hash comment; at the end of a line
  /* sum of the lines; NULL when there are none */
  SELECT SUM(line_total) INTO total FROM line_item WHERE line_item.order_id = order_id; -- dash
  RETURN IFNULL(total, 0) /* never NULL; */ ;
END;;

-- Comments glued to the word before them, the next line starting at its first column: a comment
-- must not take its line feed along, or "0" and "AND" become one word.
CREATE PROCEDURE count_orders(OUT n INT)
BEGIN
  SELECT COUNT(*) INTO n FROM order_head WHERE customer_id>0# a hash comment glued to the value
AND status='paid';
  SELECT n + COUNT(*) INTO n FROM order_head WHERE customer_id>0-- a dash comment glued to the value
AND status='new';
END;;

CREATE FUNCTION greet(who VARCHAR(50)) RETURNS VARCHAR(100) CHARSET utf8mb4
  NO SQL DETERMINISTIC
  RETURN CONCAT('Hello; ', who, ' 😀 -- #')
;;
DELIMITER ;

-- mariadb-dump wraps an event in a versioned comment, so a block comment in its body would close
-- that comment early and break the dump itself: events get line comments only.
CREATE EVENT purge_log ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 03:00:00' DISABLE
  COMMENT 'purges the log; nightly'
  DO DELETE FROM audit_log WHERE happened < '2000-01-01' AND message <> 'x;y';

DELIMITER $$
CREATE EVENT count_orders ON SCHEDULE AT '2031-06-01 12:00:00' ON COMPLETION PRESERVE DISABLE
DO BEGIN
  -- an event with a body; of statements
  INSERT INTO audit_log (happened, message) SELECT NOW(), CONCAT('orders: ', COUNT(*)) FROM order_head;
  DELETE FROM audit_log WHERE message = 'x;y'; # done
END$$
DELIMITER ;

USE archive;

CREATE TABLE entry (
  id INT NOT NULL PRIMARY KEY,
  title VARCHAR(100) NOT NULL,
  body MEDIUMTEXT CHARACTER SET utf8mb4 NULL,
  kept_on DATE NOT NULL,
  parent_id INT NULL,
  CONSTRAINT fk_entry_parent FOREIGN KEY (parent_id) REFERENCES entry (id)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

CREATE TABLE attachment (
  entry_id INT NOT NULL,
  name VARCHAR(100) NOT NULL,
  content MEDIUMBLOB NULL,
  PRIMARY KEY (entry_id, name),
  CONSTRAINT fk_attachment_entry FOREIGN KEY (entry_id) REFERENCES entry (id)
) ENGINE=InnoDB DEFAULT CHARSET=latin1;

INSERT INTO entry
SELECT seq, CONCAT('Grüße; café ', seq, ' ''à la carte'''),
       CONCAT(REPEAT('Archiv; ', seq % 30), '😀 漢字 ', seq),
       DATE '2001-01-01' + INTERVAL seq DAY, IF(seq = 1, NULL, seq - 1)
FROM seq_1_to_1200;

INSERT INTO attachment
SELECT e.seq, CONCAT('file-', e.seq, '.bin'),
       (SELECT GROUP_CONCAT(CHAR((b.seq * e.seq) % 256) ORDER BY b.seq SEPARATOR '') FROM seq_0_to_299 b)
FROM seq_1_to_300 e;

CREATE VIEW recent_entry AS SELECT id, title FROM entry WHERE kept_on >= '2004-01-01';

USE bigrows;

-- Rows of a few hundred KB each: bigger than a 64 KiB or 256 KiB part by themselves.
CREATE TABLE document (
  id INT NOT NULL PRIMARY KEY,
  body LONGTEXT NULL,
  data LONGBLOB NULL
) ENGINE=InnoDB;

INSERT INTO document
SELECT seq,
       IF(seq = 3, NULL, REPEAT(CONCAT('Zeile ', seq, '; ''quoted'' -- "x" # /* 😀 漢字\n'), 3000 + seq * 500)),
       IF(seq = 5, NULL, REPEAT((SELECT GROUP_CONCAT(CHAR(b.seq) ORDER BY b.seq SEPARATOR '') FROM seq_0_to_255 b), 400 + seq * 100))
FROM seq_1_to_8;

CREATE TABLE small_after_big (
  id INT NOT NULL PRIMARY KEY,
  v VARCHAR(20) NOT NULL
) ENGINE=InnoDB;
INSERT INTO small_after_big SELECT seq, CONCAT('v;', seq) FROM seq_1_to_50;
