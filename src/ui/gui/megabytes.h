#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::gui {

// Bytes per megabyte of the maximum part size.
inline constexpr std::uint64_t bytesPerMegabyte = 1048576;
// The largest size in megabytes whose byte count fits 64 bits: 2^44 - 1.
inline constexpr std::int64_t maximumFileSizeMB = 17592186044415;
// The smallest: a thousandth of a megabyte (1048 bytes) leaves a part room for more than the
// engine's reserve.
inline constexpr double minimumFileSizeMB = 0.001;

// The maximum part size as typed in megabytes, in bytes, fractions of a byte dropped: all of text
// is ASCII digits with at most one decimal point and an optional leading "+" ("2", "1.5", ".5").
// Fails when text is no such number, or lies outside minimumFileSizeMB to maximumFileSizeMB.
[[nodiscard]] Result<std::uint64_t> parseMegabytes(const std::string& text);

}  // namespace halvorix::gui
