#include "core/sql/token.h"

namespace halvorix::sql {

const std::map<input::rune, Token>& singleTokens() {
  static const std::map<input::rune, Token> table = {
      {';', {TokenType::Terminator, ";"}}, {',', {TokenType::Comma, ","}},
      {'(', {TokenType::OpenParen, "("}},  {')', {TokenType::CloseParen, ")"}},
      {'*', {TokenType::Asterisk, "*"}},
  };
  return table;
}

const std::map<std::string, TokenType, std::less<>>& keyWords() {
  static const std::map<std::string, TokenType, std::less<>> table = {
      {"use", TokenType::Use},       {"insert", TokenType::Insert}, {"replace", TokenType::Replace},
      {"values", TokenType::Values}, {"on", TokenType::On},         {"set", TokenType::Set},
  };
  return table;
}

TokenType keywordType(std::string_view word) {
  // Most words are numbers and names: refuse them by length and first letter before mapping.
  // The longest keyword has 7 letters; İ takes two bytes, K three.
  if (word.size() < 2 || word.size() > 7 * 3) return TokenType::Word;
  switch (word[0]) {
    case 'u':
    case 'U':
    case 'i':
    case 'I':
    case 'r':
    case 'R':
    case 'v':
    case 'V':
    case 'o':
    case 'O':
    case 's':
    case 'S':
    case '\xC4':
      break;
    default:
      return TokenType::Word;
  }
  char lower[8];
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
  switch (n) {
    case 2:
      return w == "on" ? TokenType::On : TokenType::Word;
    case 3:
      return w == "use" ? TokenType::Use : w == "set" ? TokenType::Set : TokenType::Word;
    case 6:
      return w == "insert"   ? TokenType::Insert
             : w == "values" ? TokenType::Values
                             : TokenType::Word;
    case 7:
      return w == "replace" ? TokenType::Replace : TokenType::Word;
    default:
      return TokenType::Word;
  }
}

}  // namespace halvorix::sql
