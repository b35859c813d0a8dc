SET sql_mode='NO_BACKSLASH_ESCAPES';
SELECT 'a\', '\';
SET sql_mode='ANSI_QUOTES';
SELECT "b\", 'c\'';
SET sql_mode=DEFAULT;
SELECT 'd\'';
