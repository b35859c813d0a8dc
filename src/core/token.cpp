/*
 * Gives the token types of single characters and of keywords from two tables, built on first use
 * and then shared by reference. keywordType folds a word to lower case in a small stack buffer and
 * looks it up; whatever cannot be a keyword comes back as tokenTypeLexeme.
 */
#include "core/token.h"

namespace halvorix::core {

const std::map<runereader::rune, token>& singleTokens() {
  static const std::map<runereader::rune, token> table = {
      {';', {tokenTypeQueryTerminator, ";"}}, {',', {tokenTypeComma, ","}},
      {'(', {tokenTypeLBrace, "("}},          {')', {tokenTypeRBrace, ")"}},
      {'*', {tokenTypeAsterisk, "*"}},
  };
  return table;
}

const std::map<std::string, tokenType, std::less<>>& keyWords() {
  static const std::map<std::string, tokenType, std::less<>> table = {
      {"use", tokenTypeUse},       {"insert", tokenTypeInsert}, {"replace", tokenTypeReplace},
      {"values", tokenTypeValues}, {"on", tokenTypeOn},         {"set", tokenTypeSet},
  };
  return table;
}

tokenType keywordType(std::string_view word) {
  // The longest keyword has 7 letters; İ takes two bytes, K three.
  if (word.size() < 2 || word.size() > 7 * 3) return tokenTypeLexeme;
  // One byte more than the longest keyword: a ninth character finds the buffer full and is refused
  // before it is written, and eight characters match no key.
  char lower[8];
  std::size_t n = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (n == sizeof lower) return tokenTypeLexeme;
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
      return tokenTypeLexeme;
    }
  }
  const auto& kw = keyWords();
  // The table's std::less<> lets find take the view directly, without building a std::string for
  // the word.
  const auto it = kw.find(std::string_view(lower, n));
  return it == kw.end() ? tokenTypeLexeme : it->second;
}

}  // namespace halvorix::core
