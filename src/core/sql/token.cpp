#include "core/sql/token.h"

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
  // Most words are numbers and names: refuse them by length and first letter before mapping.
  // The longest keyword has 7 letters; İ takes two bytes, K three.
  if (word.size() < 2 || word.size() > 7 * 3) return tokenTypeLexeme;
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
      return tokenTypeLexeme;
  }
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
  const std::string_view w(lower, n);
  switch (n) {
    case 2:
      return w == "on" ? tokenTypeOn : tokenTypeLexeme;
    case 3:
      return w == "use" ? tokenTypeUse : w == "set" ? tokenTypeSet : tokenTypeLexeme;
    case 6:
      return w == "insert" ? tokenTypeInsert : w == "values" ? tokenTypeValues : tokenTypeLexeme;
    case 7:
      return w == "replace" ? tokenTypeReplace : tokenTypeLexeme;
    default:
      return tokenTypeLexeme;
  }
}

}  // namespace halvorix::core
