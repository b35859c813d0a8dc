COPY public."x$y$" (delimiter, go, "$tag$") FROM stdin;
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
DELIMITER ;;	1	$tag$ not a quote
\\.	2	$$
go	3	END;
';	4	/* not a comment
-- nor this	5	\\
\\connect x	6	E'\\''
a\tb\nc\rd	7	\N
\.

COPY public.nocols  FROM stdin;












































































































































































































































































































\.

COPY public.blanks (t) FROM stdin;

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N

\N
\.
SELECT 'after; the blocks';
