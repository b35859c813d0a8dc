#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "runereader/bytesource.h"

namespace halvorix::core::testing {

// A byte source over a text that hands out at most `piece` bytes per read, as a pipe or a slow
// disk may.
class PiecewiseByteSource final : public runereader::ByteSource {
 public:
  PiecewiseByteSource(std::string text, std::size_t piece) : text_(std::move(text)), piece_(piece) {}
  runereader::ReadResult ReadSome(char* buf, std::size_t len) override {
    const std::size_t n = std::min({len, piece_, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t pos_ = 0;
};

inline const char* typeName(tokenType t) {
  static const char* names[] = {"EOF", "WS",  "TERM",   "LB",      "RB",     "COMMA", "STR", "AST",
                                "LEX", "USE", "INSERT", "REPLACE", "VALUES", "ON",    "SET"};
  return names[t - tokenTypeEOF];
}

inline const char* typeName(queryPartType t) {
  static const char* names[] = {"Query", "Use",      "InsertStart", "InsertValue", "InsertFinish",
                                "Set",   "EOFParse", "Delimiter",   "Sandbox"};
  return names[t];
}

// Every token of `input` as «TYPE:literal», up to and including the first EOF or error.
inline std::vector<std::string> scanAll(const std::string& input, std::string* error = nullptr) {
  runereader::StringByteSource src(input);
  scanner s(src);
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [t, err] = s.scan();
    if (err) {
      if (error) *error = err->Message();
      break;
    }
    out.push_back(std::string(typeName(t.Type)) + ":" + t.Literal);
    if (t.Type == tokenTypeEOF) break;
  }
  return out;
}

// Every part of `input` as «Type:text», up to and including the first EOFParse part or error.
inline std::vector<std::string> parseAll(const std::string& input, std::string* error = nullptr) {
  runereader::StringByteSource src(input);
  scanner s(src);
  parser p(s);
  std::vector<std::string> out;
  for (int i = 0; i < 10000; ++i) {
    auto [part, err] = p.parseNext();
    if (err) {
      if (error) *error = err->Message();
      break;
    }
    out.push_back(std::string(typeName(part.Type)) + ":" + part.String());
    if (part.Type == queryPartTypeEOFParse) break;
  }
  return out;
}

}  // namespace halvorix::core::testing
