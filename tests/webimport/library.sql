-- The source of the web-import round trip, loaded with «mariadb --comments» and dumped with
-- mariadb-dump --add-drop-database --routines --triggers --events. What it holds is what breaks
-- an import part by part through a web tool: tables whose rows come before the rows they refer
-- to (the dump writes tables in name order: book before publisher, loan before member), stored
-- programs whose bodies hold comments of every kind, a view, and a DROP DATABASE in front.
CREATE DATABASE library DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
USE library;

CREATE TABLE publisher (
  id INT PRIMARY KEY,
  name VARCHAR(100) NOT NULL
) ENGINE=InnoDB;

CREATE TABLE author (
  id INT PRIMARY KEY,
  name VARCHAR(100) NOT NULL,
  born DATE
) ENGINE=InnoDB;

CREATE TABLE book (
  id INT PRIMARY KEY,
  author_id INT NOT NULL,
  publisher_id INT NOT NULL,
  title VARCHAR(200) NOT NULL,
  blurb TEXT,
  FOREIGN KEY (author_id) REFERENCES author (id),
  FOREIGN KEY (publisher_id) REFERENCES publisher (id)
) ENGINE=InnoDB;

CREATE TABLE member (
  id INT PRIMARY KEY,
  name VARCHAR(100) NOT NULL
) ENGINE=InnoDB;

CREATE TABLE loan (
  id INT PRIMARY KEY,
  book_id INT NOT NULL,
  member_id INT NOT NULL,
  lent DATETIME NOT NULL,
  note VARCHAR(200),
  FOREIGN KEY (book_id) REFERENCES book (id),
  FOREIGN KEY (member_id) REFERENCES member (id)
) ENGINE=InnoDB;

CREATE TABLE audit (
  id INT AUTO_INCREMENT PRIMARY KEY,
  message VARCHAR(200) NOT NULL
) ENGINE=InnoDB;

SET SESSION max_recursive_iterations = 100000;
INSERT INTO publisher
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
  SELECT i, CONCAT('Verlag ', i, ' — Ørsted & Söhne; «', i % 7, '»') FROM n;
INSERT INTO author
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
  SELECT i, CONCAT('Author ', i, ' -- not a comment # nor this'), DATE('1900-01-01') + INTERVAL i DAY FROM n;
INSERT INTO book
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000)
  SELECT i, 1 + i % 2000, 1 + i % 200, CONCAT('Title ', i, ' (vol. ', i % 9, '); /* not a comment */'),
         REPEAT(CONCAT('Blurb of ', i, ': it''s a "story" with ; and \\ and a line\nbreak. '), 3) FROM n;
INSERT INTO member
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)
  SELECT i, CONCAT('Member ', i, ' 日本語') FROM n;
INSERT INTO loan
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
  SELECT i, 1 + i % 12000, 1 + i % 3000, '2024-01-01 00:00:00' + INTERVAL i MINUTE, IF(i % 3 = 0, NULL, CONCAT('note ', i)) FROM n;

CREATE VIEW on_loan AS
  SELECT l.id, b.title, m.name FROM loan l JOIN book b ON b.id = l.book_id JOIN member m ON m.id = l.member_id;

DELIMITER ;;
CREATE FUNCTION loans_of(member INT) RETURNS INT
READS SQL DATA
BEGIN
  # How many loans a member holds; a hash comment; with a 'quote
  DECLARE n INT; -- a dash comment; with "double quotes"
  /* a block comment; see #42 -- still this comment */
  SELECT COUNT(*) INTO n FROM loan WHERE member_id = member;-- glued to the semicolon
  RETURN n;
END ;;
CREATE PROCEDURE lend(IN book INT, IN member INT)
BEGIN
  -- Lends a book: one row in loan, one in audit.
  INSERT INTO loan (id, book_id, member_id, lent) SELECT MAX(id) + 1, book, member, NOW() FROM loan;
  # the log
  INSERT INTO audit (message) VALUES (CONCAT('lent ', book, ' to ', member, ' -- # /* */'));
END ;;
CREATE TRIGGER loan_audit AFTER INSERT ON loan FOR EACH ROW
BEGIN
  -- every loan leaves a line
  INSERT INTO audit (message) VALUES (CONCAT('loan ', NEW.id)); # after the statement
END ;;
CREATE EVENT nightly ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 03:00:00' DISABLE DO
BEGIN
  # tidy up
  DELETE FROM audit WHERE id < 0; -- nothing, ever
END ;;
DELIMITER ;
