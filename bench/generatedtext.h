#pragma once

// The pieces of the generated dumps' rows: words drawn from pools, numbers, decimals and times.

#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "bench/xoshiro.h"

namespace halvorix::bench {

// The words of a long text, as they stand in the dump (escapes already written).
struct WordPools {
  std::span<const std::string_view> ascii;
  std::span<const std::string_view> accented;
  std::span<const std::string_view> cjk;
  std::span<const std::string_view> emoji;
  std::span<const std::string_view> tricky;
  std::string_view rareSeparator;  // now and then between words instead of a blank, and ".\n"
};

inline std::string_view pickFrom(Xoshiro& rnd, std::span<const std::string_view> pool) {
  return pool[rnd.below(static_cast<std::uint32_t>(pool.size()))];
}

// Appends words to `s` until the next one (and `reserve` bytes more) would make it longer than
// `limit`: 70 % ASCII, 12 % accented, 6 % CJK, 3 % emoji, 9 % tricky.
inline void putWords(std::string& s, Xoshiro& rnd, const WordPools& pools, std::size_t limit,
                     std::size_t reserve) {
  bool first = true;
  for (;;) {
    std::string_view word;
    const std::uint32_t kind = rnd.below(100);
    if (kind < 70) {
      word = pickFrom(rnd, pools.ascii);
    } else if (kind < 82) {
      word = pickFrom(rnd, pools.accented);
    } else if (kind < 88) {
      word = pickFrom(rnd, pools.cjk);
    } else if (kind < 91) {
      word = pickFrom(rnd, pools.emoji);
    } else {
      word = pickFrom(rnd, pools.tricky);
    }
    if (s.size() + word.size() + reserve > limit) return;
    if (!first) s += rnd.chance(10) ? (rnd.chance(50) ? pools.rareSeparator : ".\\n") : " ";
    s += word;
    first = false;
  }
}

inline void putUint(std::string& s, std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// A decimal(12,2) value given in hundredths.
inline void putDecimal(std::string& s, std::int64_t cents) {
  if (cents < 0) {
    s += '-';
    cents = -cents;
  }
  const auto c = static_cast<std::uint64_t>(cents);
  putUint(s, c / 100);
  s += '.';
  s += static_cast<char>('0' + c / 10 % 10);
  s += static_cast<char>('0' + c % 10);
}

// A time «20YY-MM-DD hh:mm:ss» between 2010 and 2026, drawn from the bits of `r`.
inline void putDateTime(std::string& s, std::uint64_t r) {
  auto two = [&s](std::uint64_t v) {
    s += static_cast<char>('0' + v / 10);
    s += static_cast<char>('0' + v % 10);
  };
  s += "20";
  two(10 + r % 17);
  s += '-';
  two(1 + (r >> 8) % 12);
  s += '-';
  two(1 + (r >> 16) % 28);
  s += ' ';
  two((r >> 24) % 24);
  s += ':';
  two((r >> 32) % 60);
  s += ':';
  two((r >> 40) % 60);
}

}  // namespace halvorix::bench
