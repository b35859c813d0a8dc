#pragma once

#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::input {

// Whether the start of a dump (its first block, decompressed) is text the split can read.
// The first line must be UTF-8; a first line longer than the block is not checked. Text in
// UTF-16 or UTF-32 (with a byte-order mark, or UTF-16 told by its NUL bytes) and a first line in an
// 8-bit character set give an error that names the encoding and how to convert the dump with
// iconv; anything else that is not UTF-8 gives binaryInputError. `path` is the dump, for the hint.
[[nodiscard]] MaybeError checkDumpText(std::string_view start, bool startIsAll,
                                       const std::string& path);

}  // namespace halvorix::input
