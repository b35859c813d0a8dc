#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/input/lookaheadbuffer.h"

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

// Characters that form a complete token by themselves. (U+0000 is an ordinary character: only the
// real end of the input ends it.)
const std::map<input::rune, Token>& singleTokens();

// Lower-case words that are keywords.
const std::map<std::string, TokenType, std::less<>>& keyWords();

// The keyword type of a word after the simple Unicode lower-case mapping of every character, or
// TokenType::Word. Only U+0130 (İ → i) and U+212A (K → k) map outside ASCII onto ASCII letters.
TokenType keywordType(std::string_view word);

}  // namespace halvorix::sql
