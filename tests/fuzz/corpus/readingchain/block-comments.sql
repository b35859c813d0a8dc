/* c # ; ' " ` */ SELECT /**/ 1 /*/ still */ ;
SELECT 2 /* multi
line ; */ ;
INSERT INTO t VALUES (1 /* ) */, '/*'),(2);
SELECT 3; /* not closed ; ' 