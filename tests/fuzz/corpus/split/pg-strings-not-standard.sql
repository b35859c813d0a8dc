SET statement_timeout = 0;
SET lock_timeout = 0;
SET idle_in_transaction_session_timeout = 0;
SET client_encoding = 'UTF8';
SET standard_conforming_strings = off;
SELECT pg_catalog.set_config('search_path', '', false);
SET check_function_bodies = false;
SET xmloption = content;
SET client_min_messages = warning;
SET row_security = off;
SET escape_string_warning = off;
CREATE TABLE public.t (id integer, note text DEFAULT 'it''s; \\'::text, b bytea);
INSERT INTO public.t VALUES
	(0, 'it\'s; \\ 0', '\\x4142'),
	(1, 'it\'s; \\ 1', '\\x4142'),
	(2, 'it\'s; \\ 2', '\\x4142'),
	(3, 'it\'s; \\ 3', '\\x4142'),
	(4, 'it\'s; \\ 4', '\\x4142'),
	(5, 'it\'s; \\ 5', '\\x4142'),
	(6, 'it\'s; \\ 6', '\\x4142'),
	(7, 'it\'s; \\ 7', '\\x4142'),
	(8, 'it\'s; \\ 8', '\\x4142'),
	(9, 'it\'s; \\ 9', '\\x4142'),
	(10, 'it\'s; \\ 10', '\\x4142'),
	(11, 'it\'s; \\ 11', '\\x4142'),
	(12, 'it\'s; \\ 12', '\\x4142'),
	(13, 'it\'s; \\ 13', '\\x4142'),
	(14, 'it\'s; \\ 14', '\\x4142'),
	(15, 'it\'s; \\ 15', '\\x4142'),
	(16, 'it\'s; \\ 16', '\\x4142'),
	(17, 'it\'s; \\ 17', '\\x4142'),
	(18, 'it\'s; \\ 18', '\\x4142'),
	(19, 'it\'s; \\ 19', '\\x4142'),
	(20, 'it\'s; \\ 20', '\\x4142'),
	(21, 'it\'s; \\ 21', '\\x4142'),
	(22, 'it\'s; \\ 22', '\\x4142'),
	(23, 'it\'s; \\ 23', '\\x4142'),
	(24, 'it\'s; \\ 24', '\\x4142'),
	(25, 'it\'s; \\ 25', '\\x4142'),
	(26, 'it\'s; \\ 26', '\\x4142'),
	(27, 'it\'s; \\ 27', '\\x4142'),
	(28, 'it\'s; \\ 28', '\\x4142'),
	(29, 'it\'s; \\ 29', '\\x4142'),
	(30, 'it\'s; \\ 30', '\\x4142'),
	(31, 'it\'s; \\ 31', '\\x4142'),
	(32, 'it\'s; \\ 32', '\\x4142'),
	(33, 'it\'s; \\ 33', '\\x4142'),
	(34, 'it\'s; \\ 34', '\\x4142'),
	(35, 'it\'s; \\ 35', '\\x4142'),
	(36, 'it\'s; \\ 36', '\\x4142'),
	(37, 'it\'s; \\ 37', '\\x4142'),
	(38, 'it\'s; \\ 38', '\\x4142'),
	(39, 'it\'s; \\ 39', '\\x4142'),
	(40, 'it\'s; \\ 40', '\\x4142'),
	(41, 'it\'s; \\ 41', '\\x4142'),
	(42, 'it\'s; \\ 42', '\\x4142'),
	(43, 'it\'s; \\ 43', '\\x4142'),
	(44, 'it\'s; \\ 44', '\\x4142');
SET standard_conforming_strings = on;
SELECT 'back\';
SET standard_conforming_strings TO 'off';
SELECT 'still\'s off;';
SET standard_conforming_strings = DEFAULT;
SELECT 'on again\';
