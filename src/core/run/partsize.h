#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/split/placement.h"
#include "errors/error.h"

namespace halvorix::run {

// The maximum part size as the user gave it, one type for the command line and the window: the
// bytes, and the size as the readme tells it («1085 bytes», «64 KB», «1.5 MB»).
struct PartSize {
  std::uint64_t bytes = 0;
  std::string description;

  // The command line's form: a whole number of bytes («1070»), or a number with the unit K, M or G
  // (also KB, MB, GB, KiB, MiB, GiB; any letter case; a blank may stand before it), all
  // 1024-based. Refused (Errc::Usage): another text, and a size below split::minimumPartSize, a
  // bare number with the hint «did you mean 2M?».
  [[nodiscard]] static Result<PartSize> parse(std::string_view text);
  // The window's form: megabytes, ASCII digits with at most one decimal point and an optional
  // leading «+» («2», «1.5», «.5»), fractions of a byte dropped. Refused (Errc::Usage): another
  // text, and a size below split::minimumPartSize or beyond 64 bits of bytes.
  [[nodiscard]] static Result<PartSize> fromMegabytes(std::string_view text);
};

// How many parts a dump of `dumpBytes` makes at least at `maxPartSize`: one per maximum, the last
// one partial.
constexpr std::uint64_t estimatedPartCount(std::uint64_t dumpBytes,
                                           std::uint64_t maxPartSize) noexcept {
  return maxPartSize == 0 ? 0 : dumpBytes / maxPartSize + (dumpBytes % maxPartSize != 0 ? 1 : 0);
}

// The error for a maximum part size below split::minimumPartSize (Errc::Usage), or none.
[[nodiscard]] MaybeError checkMaxPartSize(std::uint64_t maxPartSize);

// For a size given as a bare number, which reads as bytes («2», «1.5»): «did you mean 2M?».
// Empty for any other size.
std::string bareNumberHint(std::string_view text);

}  // namespace halvorix::run
