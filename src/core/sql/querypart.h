#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/token.h"

namespace halvorix::core {

enum queryPartType : std::int32_t {
  queryPartTypeQuery = 0,
  queryPartTypeUseQuery = 1,
  queryPartTypeInsertStart = 2,
  queryPartTypeInsertValue = 3,
  queryPartTypeInsertFinish = 4,
  queryPartTypeSetQuery = 5,
  queryPartTypeEOFParse = 6,
  // A client DELIMITER command line: from its first token through its line feed.
  queryPartTypeDelimiter = 7,
  // The sandbox-mode line that mariadb-dump writes first («/*M!999999\- ...»).
  queryPartTypeSandbox = 8,
};

// A statement or statement fragment. Its text is held once, as one string; each token is a span of
// it, so appending a token costs one copy of its bytes.
class queryPart {
 public:
  struct tokenSpan {
    tokenType Type;
    std::size_t Begin;
    std::size_t Size;
  };

  queryPartType Type = queryPartTypeQuery;
  std::vector<tokenSpan> Tokens;
  // For a queryPartTypeDelimiter part: the delimiter it sets (empty when its line names none).
  std::string Delimiter;
  // For a queryPartTypeSetQuery part: its assignments, each split at its first «=» (or «:=»):
  // «@a := 1» gives the variable «@a» and the value «1». One that holds no «=» («NAMES utf8»)
  // has the whole text as variable and no value.
  struct assignment {
    std::size_t VariableBegin, VariableSize, ValueBegin, ValueSize;
    bool HasValue;
  };
  std::vector<assignment> Assignments;
  std::string_view Variable(const assignment& a) const {
    return std::string_view(text_).substr(a.VariableBegin, a.VariableSize);
  }
  std::string_view Value(const assignment& a) const {
    return std::string_view(text_).substr(a.ValueBegin, a.ValueSize);
  }

  // The text of the part: its tokens' literals joined.
  const std::string& String() const noexcept { return text_; }
  std::size_t Size() const noexcept { return text_.size(); }
  std::string_view Literal(std::size_t i) const {
    return std::string_view(text_).substr(Tokens[i].Begin, Tokens[i].Size);
  }

  // Turns a trailing comma into the statement terminator ";".
  void TerminateStatement();

  // Swaps field by field: the split engine swaps parts twice per part, and the generic swap's
  // three moves cost more than the rest of its work on a one-row statement.
  friend void swap(queryPart& a, queryPart& b) noexcept {
    std::swap(a.Type, b.Type);
    a.Tokens.swap(b.Tokens);
    a.Delimiter.swap(b.Delimiter);
    a.Assignments.swap(b.Assignments);
    a.text_.swap(b.text_);
  }

  // Empties the part, keeping its storage for reuse.
  void clear() noexcept {
    Type = queryPartTypeQuery;
    Tokens.clear();
    Delimiter.clear();
    Assignments.clear();
    text_.clear();
  }

  // Appends a token.
  void append(tokenType type, std::string_view literal) {
    Tokens.push_back({type, text_.size(), literal.size()});
    text_.append(literal);
  }

  // The text buffer that a scanner appends a token to before `addToken` records it.
  std::string& text() noexcept { return text_; }
  void addToken(tokenType type, std::size_t begin) {
    Tokens.push_back({type, begin, text_.size() - begin});
  }

 private:
  std::string text_;
};

}  // namespace halvorix::core
