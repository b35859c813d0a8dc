#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::bench {

// Parses a size such as "1073741824", "256MiB", "1GiB", "64k" or "2MB". Units are powers of 1024
// whatever their spelling (K, KB, KiB, M, MB, MiB, G, GB, GiB, any letter case).
inline Result<std::uint64_t> parseByteSize(std::string_view text) {
  std::uint64_t n = 0;
  const auto [rest, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || rest == text.data()) {
    return Error("not a size: \"" + std::string(text) + "\"");
  }
  std::string unit(rest, text.data() + text.size());
  for (char& c : unit) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::uint64_t scale = 0;
  if (unit.empty() || unit == "b") {
    scale = 1;
  } else if (unit == "k" || unit == "kb" || unit == "kib") {
    scale = 1ULL << 10;
  } else if (unit == "m" || unit == "mb" || unit == "mib") {
    scale = 1ULL << 20;
  } else if (unit == "g" || unit == "gb" || unit == "gib") {
    scale = 1ULL << 30;
  } else {
    return Error("unknown size unit in \"" + std::string(text) + "\"");
  }
  if (n > UINT64_MAX / scale) return Error("size too large: \"" + std::string(text) + "\"");
  return n * scale;
}

}  // namespace halvorix::bench
