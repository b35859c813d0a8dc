#include "core/sql/token.h"

#include <array>
#include <cstddef>

namespace halvorix::sql {

namespace {

constexpr std::size_t longestKeyword = [] {
  std::size_t n = 0;
  for (const Keyword& k : keywords) n = k.word.size() > n ? k.word.size() : n;
  return n;
}();

// The bytes a keyword can begin with, in either case, and the first byte of U+0130 (İ): most
// words are numbers and names, refused by their first byte before any mapping.
constexpr std::array<bool, 256> keywordFirstBytes = [] {
  std::array<bool, 256> t{};
  for (const Keyword& k : keywords) {
    const auto c = static_cast<unsigned char>(k.word[0]);
    t[c] = true;
    t[c - ('a' - 'A')] = true;
  }
  t[0xC4] = true;
  return t;
}();

}  // namespace

TokenType keywordType(std::string_view word) {
  // İ takes two bytes, K three.
  if (word.size() < 2 || word.size() > longestKeyword * 3) return TokenType::Word;
  if (!keywordFirstBytes[static_cast<unsigned char>(word[0])]) return TokenType::Word;
  char lower[longestKeyword + 1];
  std::size_t n = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (n == sizeof lower) return TokenType::Word;
    const auto c = static_cast<unsigned char>(word[i]);
    if (c < 0x80) {
      lower[n++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    } else if (c == 0xC4 && i + 1 < word.size() &&
               static_cast<unsigned char>(word[i + 1]) == 0xB0) {
      lower[n++] = 'i';  // U+0130
      i += 1;
    } else if (c == 0xE2 && word.substr(i, 3) == "\xE2\x84\xAA") {
      lower[n++] = 'k';  // U+212A
      i += 2;
    } else {
      return TokenType::Word;
    }
  }
  const std::string_view w(lower, n);
  for (const Keyword& k : keywords) {
    if (k.word == w) return k.type;
  }
  return TokenType::Word;
}

}  // namespace halvorix::sql
