SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = on;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;
INSERT INTO public.notes VALUES
	(0, 'row 0; it''s', '{"a": 0}'),
	(1, 'row 1; it''s', '{"a": 1}'),
	(2, 'row 2; it''s', '{"a": 2}'),
	(3, 'row 3; it''s', '{"a": 3}'),
	(4, 'row 4; it''s', '{"a": 4}'),
	(5, 'row 5; it''s', '{"a": 5}'),
	(6, 'row 6; it''s', '{"a": 6}'),
	(7, 'row 7; it''s', '{"a": 7}'),
	(8, 'row 8; it''s', '{"a": 8}'),
	(9, 'row 9; it''s', '{"a": 9}'),
	(10, 'row 10; it''s', '{"a": 10}'),
	(11, 'row 11; it''s', '{"a": 11}'),
	(12, 'row 12; it''s', '{"a": 12}'),
	(13, 'row 13; it''s', '{"a": 13}'),
	(14, 'row 14; it''s', '{"a": 14}'),
	(15, 'row 15; it''s', '{"a": 15}'),
	(16, 'row 16; it''s', '{"a": 16}'),
	(17, 'row 17; it''s', '{"a": 17}'),
	(18, 'row 18; it''s', '{"a": 18}'),
	(19, 'row 19; it''s', '{"a": 19}'),
	(20, 'row 20; it''s', '{"a": 20}'),
	(21, 'row 21; it''s', '{"a": 21}'),
	(22, 'row 22; it''s', '{"a": 22}'),
	(23, 'row 23; it''s', '{"a": 23}'),
	(24, 'row 24; it''s', '{"a": 24}'),
	(25, 'row 25; it''s', '{"a": 25}'),
	(26, 'row 26; it''s', '{"a": 26}'),
	(27, 'row 27; it''s', '{"a": 27}'),
	(28, 'row 28; it''s', '{"a": 28}'),
	(29, 'row 29; it''s', '{"a": 29}');
INSERT INTO public.notes VALUES (3, 'before
\.
after', NULL);
INSERT INTO public.audit (id, msg, ticket) OVERRIDING SYSTEM VALUE VALUES
	(0, 'audit 0; it''s', '{"a": 0}'),
	(1, 'audit 1; it''s', '{"a": 1}'),
	(2, 'audit 2; it''s', '{"a": 2}'),
	(3, 'audit 3; it''s', '{"a": 3}'),
	(4, 'audit 4; it''s', '{"a": 4}'),
	(5, 'audit 5; it''s', '{"a": 5}'),
	(6, 'audit 6; it''s', '{"a": 6}'),
	(7, 'audit 7; it''s', '{"a": 7}'),
	(8, 'audit 8; it''s', '{"a": 8}'),
	(9, 'audit 9; it''s', '{"a": 9}'),
	(10, 'audit 10; it''s', '{"a": 10}'),
	(11, 'audit 11; it''s', '{"a": 11}'),
	(12, 'audit 12; it''s', '{"a": 12}'),
	(13, 'audit 13; it''s', '{"a": 13}'),
	(14, 'audit 14; it''s', '{"a": 14}'),
	(15, 'audit 15; it''s', '{"a": 15}'),
	(16, 'audit 16; it''s', '{"a": 16}'),
	(17, 'audit 17; it''s', '{"a": 17}'),
	(18, 'audit 18; it''s', '{"a": 18}'),
	(19, 'audit 19; it''s', '{"a": 19}'),
	(20, 'audit 20; it''s', '{"a": 20}'),
	(21, 'audit 21; it''s', '{"a": 21}'),
	(22, 'audit 22; it''s', '{"a": 22}'),
	(23, 'audit 23; it''s', '{"a": 23}'),
	(24, 'audit 24; it''s', '{"a": 24}'),
	(25, 'audit 25; it''s', '{"a": 25}'),
	(26, 'audit 26; it''s', '{"a": 26}'),
	(27, 'audit 27; it''s', '{"a": 27}'),
	(28, 'audit 28; it''s', '{"a": 28}'),
	(29, 'audit 29; it''s', '{"a": 29}') ON CONFLICT DO NOTHING;
INSERT INTO public."x$y$" (delimiter, go, "$tag$") VALUES ('DELIMITER ;;', 1, '$tag$ not a quote');
INSERT INTO public.t VALUES (1, 'a
b'), (2, E'\\.');
