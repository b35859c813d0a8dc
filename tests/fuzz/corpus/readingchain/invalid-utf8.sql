SELECT 1;
SELECT 'ÿÃ', été, cafÃ©, ðŸ˜€, í € FROM tÃ;
INSERT INTO t VALUES ('À¯'),(ÿ);
