#pragma once

#include <cstdint>

#include "errors/error.h"

namespace halvorix::bench {

// Writes a dump shaped like pg_dump's plain output to the file descriptor `fd`: the banner,
// «\restrict KEY», the session SETs of its header, then per table CREATE TABLE, ALTER TABLE …
// OWNER TO and the rows as one «COPY public.t (…) FROM stdin;» block ended by «\.», and at the end
// the primary keys and «\unrestrict KEY».
//
// Rows are 100 to 300 bytes, tab-separated, and hold numbers, \N for NULL, dates and texts with
// COPY's escapes (\t \n \r \\) and UTF-8 (accents, CJK, emoji), in the same three tables and the
// same proportions as GenerateDump's. Tables take a tenth to a quarter of the dump each. The dump
// is at least `size` bytes and at most a row more, the same bytes for the same seed.
[[nodiscard]] MaybeError GeneratePgDump(int fd, std::uint64_t size, std::uint64_t seed);

}  // namespace halvorix::bench
