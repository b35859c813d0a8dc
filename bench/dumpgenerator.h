#pragma once

#include <cstdint>

#include "errors/error.h"

namespace halvorix::bench {

// Writes a dump shaped like mysqldump's output to the file descriptor `fd`: header comments and
// session SETs in versioned comments, then per table DROP TABLE, CREATE TABLE, LOCK TABLES, the
// rows as multi-row INSERT statements of about 1 MB, UNLOCK TABLES, and the closing SETs.
//
// Rows are 100 to 300 bytes and hold numbers, NULLs, dates and quoted texts with escapes
// (\' \" \\ \n \r) and UTF-8 (accents, CJK, emoji). The dump is at least `size` bytes and at most a
// few hundred bytes more, the same bytes for the same seed, written through one 1 MiB buffer.
// Line comments stand only on lines of their own that begin with «--»; nothing else in the dump
// begins a line comment outside a quoted text.
[[nodiscard]] MaybeError GenerateDump(int fd, std::uint64_t size, std::uint64_t seed);

}  // namespace halvorix::bench
