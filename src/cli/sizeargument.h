#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::cli {

// Reads a maximum part size: a whole number of bytes («1070»), or a number with the unit K, M or G
// (also KB, MB, GB, KiB, MiB, GiB; any letter case), all 1024-based: 1024, 1,048,576 and
// 1,073,741,824 bytes.
Result<std::uint64_t> parseSize(std::string_view text);

// For a size given as a bare number, which reads as bytes («2», «1.5»): «did you mean 2M?».
// Empty for any other size.
std::string bareNumberHint(std::string_view text);

// A size that parseSize accepted, written as the user gave it, for the readme: the number as
// typed and the unit spelt out, «1085 bytes», «64 KB» (for 64k or 64KB), «1.5 MiB».
std::string describeSize(std::string_view text);

}  // namespace halvorix::cli
