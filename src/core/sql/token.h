#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvorix::sql {

enum class TokenType : std::uint8_t {
  Eof,
  Whitespace,
  Terminator,
  OpenParen,
  CloseParen,
  Comma,
  String,
  Asterisk,
  Word,
  Use,
  Insert,
  Replace,
  Values,
  On,
  Set,
};

// A scanner token: its type and its exact text, byte for byte as it stood in the input.
struct Token {
  TokenType type = TokenType::Eof;
  std::string literal;

  friend bool operator==(const Token&, const Token&) = default;
};

// The bytes that form a token by themselves, and their types; every other byte gives
// TokenType::Word here. (U+0000 is an ordinary character: only the real end of the input ends it.)
constexpr TokenType singleTokenType(unsigned char c) noexcept {
  switch (c) {
    case ';':
      return TokenType::Terminator;
    case ',':
      return TokenType::Comma;
    case '(':
      return TokenType::OpenParen;
    case ')':
      return TokenType::CloseParen;
    case '*':
      return TokenType::Asterisk;
    default:
      return TokenType::Word;
  }
}

// The keywords, in lower case.
struct Keyword {
  std::string_view word;
  TokenType type;
};
inline constexpr Keyword keywords[] = {
    {"use", TokenType::Use},       {"insert", TokenType::Insert}, {"replace", TokenType::Replace},
    {"values", TokenType::Values}, {"on", TokenType::On},         {"set", TokenType::Set},
};

// The keyword type of a word after the simple Unicode lower-case mapping of every character, or
// TokenType::Word. Only U+0130 (İ → i) and U+212A (K → k) map outside ASCII onto ASCII letters.
TokenType keywordType(std::string_view word);

}  // namespace halvorix::sql
