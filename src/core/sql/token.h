#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "runereader/runereader.h"

namespace halvorix::core {

enum tokenType : std::int32_t {
  tokenTypeEOF = 14,
  tokenTypeWhitespace,
  tokenTypeQueryTerminator,
  tokenTypeLBrace,
  tokenTypeRBrace,
  tokenTypeComma,
  tokenTypeString,
  tokenTypeAsterisk,
  tokenTypeLexeme,
  tokenTypeUse,
  tokenTypeInsert,
  tokenTypeReplace,
  tokenTypeValues,
  tokenTypeOn,
  tokenTypeSet,
};

// A scanner token: its type and its exact text, byte for byte as it stood in the input.
struct token {
  tokenType Type = tokenTypeEOF;
  std::string Literal;

  friend bool operator==(const token&, const token&) = default;
};

// Characters that form a complete token by themselves. (U+0000 is an ordinary character: only the
// real end of the input ends it.)
const std::map<runereader::rune, token>& singleTokens();

// Lower-case words that are keywords.
const std::map<std::string, tokenType, std::less<>>& keyWords();

// The keyword type of a word after the simple Unicode lower-case mapping of every character, or
// tokenTypeLexeme. Only U+0130 (İ → i) and U+212A (K → k) map outside ASCII onto ASCII letters.
tokenType keywordType(std::string_view word);

}  // namespace halvorix::core
