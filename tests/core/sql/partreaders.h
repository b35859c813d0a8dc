#pragma once

// What the scanner and the parser make of a text, as lists a test compares.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/bytesource.h"
#include "core/input/lookaheadbuffer.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"
#include "tests/core/input/piecewisesource.h"
#include "tests/core/rooms.h"

namespace halvorix::test::testing {

inline const char* typeName(TokenType t) {
  static const char* names[] = {"Eof",    "Whitespace", "Terminator", "OpenParen", "CloseParen",
                                "Comma",  "String",     "Asterisk",   "Word",      "Use",
                                "Insert", "Replace",    "Values",     "On",        "Set"};
  return names[static_cast<int>(t)];
}

inline const char* typeName(QueryPartType t) {
  static const char* names[] = {
      "Statement", "Use",     "InsertHead", "Row",      "FinishingClause", "Set",     "End",
      "Delimiter", "Sandbox", "Connect",    "Restrict", "Unrestrict",      "Encoding"};
  return names[static_cast<int>(t)];
}

// Every token of `input` as «TYPE:literal», up to and including the first EOF or error, read by
// `lexicon`.
inline std::vector<std::string> scanAll(const std::string& input, std::string* error = nullptr,
                                        const Lexicon& lexicon = mysqlLexicon) {
  input::StringByteSource src(input);
  Scanner s(src, lexicon);
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [t, err] = s.scan();
    if (err) {
      if (error) *error = err->message();
      break;
    }
    out.push_back(std::string(typeName(t.type)) + ":" + t.literal);
    if (t.type == TokenType::Eof) break;
  }
  return out;
}

// Every part of `input` as «Type:text», up to and including the first End part or error.
inline std::vector<std::string> parseAll(const std::string& input, std::string* error = nullptr) {
  input::StringByteSource src(input);
  Scanner s(src);
  Parser p(s, dialectOf(s.bufferedInput()));
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [part, err] = p.parseNext();
    if (err) {
      if (error) *error = err->message();
      break;
    }
    out.push_back(std::string(typeName(part.type)) + ":" + part.text());
    if (part.type == QueryPartType::End) break;
  }
  return out;
}

// Every part that `source` gives, through the final End part or up to the reader's error,
// which goes to `err`. A part without text, which would repeat forever, ends the list as an error.
// `wholeRuns` as the parser's option.
inline std::vector<QueryPart> readParts(input::ByteSource& source, MaybeError* err = nullptr,
                                        std::optional<Dialect> dialect = std::nullopt,
                                        bool wholeRuns = false) {
  Scanner s(source);
  Parser p(s, dialect ? *dialect : dialectOf(s.bufferedInput()));
  p.setWholeRuns(wholeRuns);
  std::vector<QueryPart> out;
  for (;;) {
    QueryPart part;
    if (auto e = p.parseNext(part)) {
      if (err) *err = std::move(e);
      break;
    }
    if (part.type != QueryPartType::End && part.size() == 0) {
      if (err) *err = Error("a part without text: the reader stands still");
      break;
    }
    out.push_back(std::move(part));
    if (out.back().type == QueryPartType::End) break;
  }
  return out;
}

// A part as «Type:text | TOKEN@begin+size ...».
inline std::string describePart(QueryPartType type, std::string_view text,
                                const std::vector<QueryPart::TokenSpan>& tokens) {
  std::string d = std::string(typeName(type)) + ":" + std::string(text) + " |";
  for (const auto& t : tokens) {
    d += " " + std::string(typeName(t.type)) + "@" + std::to_string(t.begin) + "+" +
         std::to_string(t.size);
  }
  return d;
}

// Whether the parts read with runs (`withRuns`) stand for the parts read without them (`apart`):
// each part of a run, cut out by its RunEnds, is the part read apart — text, type and tokens —
// or, for a one-row statement taken whole, its head and row read apart, joined (and the first of
// them tells its head's size). Gives what differs first, or an empty text. Without `withTokens` the
// tokens are not compared: a row's runs of bytes without tokens of their own end where a read ends,
// which differs when the two were read in other pieces.
inline std::string runsProblem(const std::vector<QueryPart>& withRuns,
                               const std::vector<QueryPart>& apart, bool withTokens = true) {
  const auto describePart = [withTokens](QueryPartType type, std::string_view text,
                                         const std::vector<QueryPart::TokenSpan>& spans) {
    return testing::describePart(type, text,
                                 withTokens ? spans : std::vector<QueryPart::TokenSpan>{});
  };
  std::size_t j = 0;
  for (std::size_t i = 0; i < withRuns.size(); ++i) {
    const QueryPart& p = withRuns[i];
    std::vector<QueryPart::RunEnd> ends = p.runEnds;
    if (ends.empty()) ends.push_back({p.size(), p.tokens.size()});
    if (ends.back().text != p.size() || ends.back().tokens != p.tokens.size()) {
      return "part " + std::to_string(i) + ": its run does not end where it ends";
    }
    QueryPart::RunEnd from{0, 0};
    for (const QueryPart::RunEnd& e : ends) {
      if (!p.runEnds.empty() && (e.text <= from.text || e.tokens <= from.tokens)) {
        return "part " + std::to_string(i) + ": an empty part in its run";
      }
      std::vector<QueryPart::TokenSpan> tokens(p.tokens.begin() + static_cast<long>(from.tokens),
                                               p.tokens.begin() + static_cast<long>(e.tokens));
      for (auto& t : tokens) t.begin -= from.text;
      const std::string got = describePart(
          p.type, std::string_view(p.text()).substr(from.text, e.text - from.text), tokens);
      std::string want = "(none)";
      if (j < apart.size()) want = describePart(apart[j].type, apart[j].text(), apart[j].tokens);
      if (got == want) {
        ++j;
      } else if (p.type == QueryPartType::Statement && j + 1 < apart.size() &&
                 apart[j].type == QueryPartType::InsertHead &&
                 apart[j + 1].type == QueryPartType::Row) {
        std::vector<QueryPart::TokenSpan> joined = apart[j].tokens;
        for (auto t : apart[j + 1].tokens) {
          t.begin += apart[j].size();
          joined.push_back(t);
        }
        want =
            describePart(QueryPartType::Statement, apart[j].text() + apart[j + 1].text(), joined);
        if (got != want) return "part " + std::to_string(i) + ":\n  " + got + "\nwant\n  " + want;
        // The first of a run tells the size of its head, as it would have come apart.
        if (from.text == 0 && p.wholeHead != apart[j].size()) {
          return "part " + std::to_string(i) + ": a head of " + std::to_string(apart[j].size()) +
                 " bytes, given as " + std::to_string(p.wholeHead);
        }
        j += 2;
      } else {
        return "part " + std::to_string(i) + ":\n  " + got + "\nwant\n  " + want;
      }
      from = e;
    }
  }
  if (j != apart.size()) return "the parts read apart go on after those read with runs";
  return "";
}

// The parts of `text`, without the final End part; read as `dialect`, or as its beginning tells.
inline std::vector<QueryPart> partsOf(std::string_view text, MaybeError* err = nullptr,
                                      std::optional<Dialect> dialect = std::nullopt) {
  input::StringByteSource src(text);
  std::vector<QueryPart> parts = readParts(src, err, dialect);
  if (!parts.empty() && parts.back().type == QueryPartType::End) parts.pop_back();
  return parts;
}

// A client command's line that the parser took as it stands (DELIMITER, the sandbox line, «use db»
// and the mysql client's other commands): where its rest, after the command's word, begins in the
// parts' texts joined.
struct CommandLine {
  std::size_t offset;
  bool setsDelimiter;
};

inline std::vector<CommandLine> commandLinesOf(const std::vector<QueryPart>& parts) {
  std::vector<CommandLine> lines;
  std::size_t offset = 0;
  for (const QueryPart& part : parts) {
    if ((part.type == QueryPartType::Delimiter || part.type == QueryPartType::Sandbox ||
         part.clientCommand) &&
        part.tokens.size() >= 2) {
      lines.push_back({offset + part.tokens.back().begin, part.type == QueryPartType::Delimiter});
    }
    offset += part.size();
  }
  return lines;
}

}  // namespace halvorix::test::testing
