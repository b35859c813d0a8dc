// The reading chain (rune reader, scanner, parser) on any input: the parts must not depend on how
// the byte source hands the input out, and together they must give back the input less its line
// comments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../core/testhelpers.h"
#include "core/sql/dialect.h"
#include "fuzzcheck.h"

namespace halvorix {
namespace {

using core::queryPart;

// Hands the input out in pieces of 1 to 7 bytes, their sizes drawn from the input itself, so that
// every read ends somewhere else than with one big read.
class piecewiseSource final : public runereader::ByteSource {
 public:
  explicit piecewiseSource(std::string_view text) : text_(text) {
    for (const unsigned char c : text) state_ = (state_ ^ c) * 0x100000001B3ull;  // FNV-1a
  }
  runereader::ReadResult ReadSome(char* buf, std::size_t len) override {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    const std::size_t piece = 1 + (state_ >> 33) % 7;
    const std::size_t n = std::min({len, piece, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint64_t state_ = 0xCBF29CE484222325ull;
};

std::string describe(const queryPart& p) {
  return std::string(core::testing::typeName(p.Type)) + " " + fuzz::cString(p.String());
}

// The type of a part's last token that is no whitespace; tokenTypeEOF for none.
core::tokenType lastTokenType(const queryPart& p) {
  for (std::size_t i = p.Tokens.size(); i-- > 0;) {
    if (p.Tokens[i].Type != core::tokenTypeWhitespace) return p.Tokens[i].Type;
  }
  return core::tokenTypeEOF;
}

// The tokens of an INSERT head that begins a statement and ends where its rows begin, which
// placement reads and which the parser may take from the head before it. (The tokens of other
// parts differ between reads: a row's runs of bytes without tokens of their own end where a read
// ends.)
bool sameHeadTokens(const std::vector<queryPart>& parts, const std::vector<queryPart>& others,
                    std::size_t i) {
  const queryPart& a = parts[i];
  const queryPart& b = others[i];
  if (a.Type != core::queryPartTypeInsertStart || lastTokenType(a) != core::tokenTypeValues ||
      (i > 0 && lastTokenType(parts[i - 1]) != core::tokenTypeQueryTerminator)) {
    return true;
  }
  if (a.Tokens.size() != b.Tokens.size()) return false;
  for (std::size_t k = 0; k < a.Tokens.size(); ++k) {
    if (a.Tokens[k].Type != b.Tokens[k].Type || a.Tokens[k].Begin != b.Tokens[k].Begin ||
        a.Tokens[k].Size != b.Tokens[k].Size) {
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace halvorix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The dialect is decided as a split decides it, by the first block read whole; SQLite's string
  // rules and the refused PostgreSQL dumps are left to their own tests, the reference below
  // knowing MySQL's rules only.
  if (core::dialectOf(input.substr(0, 64 * 1024)) != core::dumpDialectMySQL) return 0;
  MaybeError wholeErr, piecesErr;
  runereader::StringByteSource whole(input);
  const auto parts = core::testing::readParts(whole, &wholeErr, core::dumpDialectMySQL);
  piecewiseSource pieces(input);
  const auto pieceParts = core::testing::readParts(pieces, &piecesErr, core::dumpDialectMySQL);

  for (std::size_t i = 0; i < std::max(parts.size(), pieceParts.size()); ++i) {
    if (i >= parts.size() || i >= pieceParts.size() || parts[i].Type != pieceParts[i].Type ||
        parts[i].String() != pieceParts[i].String() || !sameHeadTokens(parts, pieceParts, i)) {
      fuzz::fail(
          "read whole and read in small pieces, part " + std::to_string(i) +
              " differs:\n    whole:  " + (i < parts.size() ? describe(parts[i]) : "(none)") +
              "\n    pieces: " + (i < pieceParts.size() ? describe(pieceParts[i]) : "(none)"),
          input);
    }
  }
  // Read with runs, the same parts come, some of them together.
  MaybeError runsErr;
  runereader::StringByteSource withRuns(input);
  const auto runParts =
      core::testing::readParts(withRuns, &runsErr, core::dumpDialectMySQL, /*wholeRuns=*/true);
  if (runsErr == wholeErr) {
    const std::string problem = core::testing::runsProblem(runParts, parts);
    if (!problem.empty()) fuzz::fail("read with runs and read apart, " + problem, input);
  } else {
    fuzz::fail("read with runs and read apart, the errors differ", input);
  }
  if (wholeErr != piecesErr) {
    fuzz::fail("read whole and read in small pieces, the errors differ: «" +
                   (wholeErr ? wholeErr->Message() : "") + "» and «" +
                   (piecesErr ? piecesErr->Message() : "") + "»",
               input);
  }

  const auto want =
      core::testing::lessLineCommentsBetweenStatements(input, core::testing::commandLinesOf(parts));
  if (!want) {
    if (!wholeErr)
      fuzz::fail("the input ends inside a quoted text, but reads without an error", input);
    return 0;
  }
  if (wholeErr) fuzz::fail("an error: " + wholeErr->Message(), input);
  std::string joined;
  for (const queryPart& p : parts) joined += p.String();
  if (joined != *want) {
    std::size_t d = 0;
    while (d < joined.size() && d < want->size() && joined[d] == (*want)[d]) ++d;
    fuzz::fail("the parts joined are not the input less its line comments; from byte " +
                   std::to_string(d) + " on:\n    parts: " + fuzz::cString(joined.substr(d, 80)) +
                   "\n    want:  " + fuzz::cString(want->substr(d, 80)),
               input);
  }
  return 0;
}
