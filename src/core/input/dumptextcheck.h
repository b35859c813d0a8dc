#pragma once

#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::input {

// Whether the start of a dump (its first block, decompressed) is text the split can read.
// Archives are refused by their first bytes, each with the way to the SQL inside: pg_dump's custom
// and tar formats, tar, ZIP, 7z and RAR. Text in UTF-16 or UTF-32 (with a byte-order mark, or
// UTF-16 told by its NUL bytes) gives an error that names the encoding and how to convert the dump
// with iconv. The first line must be UTF-8 (a first line longer than the block is not checked),
// unless the start declares the client's encoding (SET NAMES, client_encoding): such a dump is
// split as its bytes. A first line in an 8-bit character set without such a declaration gets the
// iconv hint; other bytes that are not text, binaryInputError; a NUL byte anywhere in the start,
// the error of binary data (Errc::BinaryInput). `path` is the dump, for the messages.
[[nodiscard]] MaybeError checkDumpText(std::string_view start, bool startIsAll,
                                       const std::string& path);

}  // namespace halvorix::input
