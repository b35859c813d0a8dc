USE `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars`
INSERT INTO log VALUES (1);
charset utf8mb4 -- and a remark long enough to pass sixty-four bytes
SELECT 2;
\u `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars` \# more
SELECT 3;
use `shop_archive_of_the_year_2026_with_a_name_of_sixty_four_chars` ; SELECT 4;
