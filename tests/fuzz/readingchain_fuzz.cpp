// The reading chain (rune reader, scanner, parser) on any input: the parts must not depend on how
// the byte source hands the input out, and together they must give back the input less its line
// comments.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../core/input/piecewisesource.h"
#include "core/sql/dialect.h"
#include "fuzzcheck.h"
#include "tests/core/sql/partreaders.h"
#include "tests/core/sql/referencerules.h"

namespace halvorix {
namespace {

using sql::QueryPart;

// Hands the input out in pieces of 1 to 7 bytes, their sizes drawn from the input itself, so that
// every read ends somewhere else than with one big read.
class PiecewiseSource final : public input::ByteSource {
 public:
  explicit PiecewiseSource(std::string_view text) : text_(text) {
    for (const unsigned char c : text) state_ = (state_ ^ c) * 0x100000001B3ull;  // FNV-1a
  }
  input::ReadResult readSome(char* buf, std::size_t len) override {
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

std::string describe(const QueryPart& p) {
  return std::string(test::testing::typeName(p.type)) + " " + fuzz::cString(p.text());
}

// The type of a part's last token that is no whitespace; TokenType::Eof for none.
sql::TokenType lastTokenType(const QueryPart& p) {
  for (std::size_t i = p.tokens.size(); i-- > 0;) {
    if (p.tokens[i].type != sql::TokenType::Whitespace) return p.tokens[i].type;
  }
  return sql::TokenType::Eof;
}

// The tokens of an INSERT head that begins a statement and ends where its rows begin, which
// placement reads and which the parser may take from the head before it. (The tokens of other
// parts differ between reads: a row's runs of bytes without tokens of their own end where a read
// ends.)
bool sameHeadTokens(const std::vector<QueryPart>& parts, const std::vector<QueryPart>& others,
                    std::size_t i) {
  const QueryPart& a = parts[i];
  const QueryPart& b = others[i];
  if (a.type != sql::QueryPartType::InsertHead || lastTokenType(a) != sql::TokenType::Values ||
      (i > 0 && lastTokenType(parts[i - 1]) != sql::TokenType::Terminator)) {
    return true;
  }
  if (a.tokens.size() != b.tokens.size()) return false;
  for (std::size_t k = 0; k < a.tokens.size(); ++k) {
    if (a.tokens[k].type != b.tokens[k].type || a.tokens[k].begin != b.tokens[k].begin ||
        a.tokens[k].size != b.tokens[k].size) {
      return false;
    }
  }
  return true;
}

// Where the first read ends, for a source whose first read ends there (CutByteSource): every byte
// of a short input; of a longer one, the bytes around every line's start (where the rules that look
// ahead, to a line's end or a few bytes, meet the end of a read) and every 61st, as many of them
// as keep the bytes read near 32 KiB (a fuzzing run of the target stays at hundreds of inputs a
// second), a different choice for every input.
std::vector<std::size_t> cutsOf(std::string_view input) {
  std::vector<std::size_t> cuts;
  if (input.size() <= 160) {
    for (std::size_t i = 0; i <= input.size(); ++i) cuts.push_back(i);
    return cuts;
  }
  for (std::size_t line = 0; line < input.size();) {
    for (const std::size_t k : {0, 1, 2, 3, 62, 63, 64, 65}) {
      if (line + k <= input.size()) cuts.push_back(line + k);
    }
    const std::size_t nl = input.find('\n', line);
    line = nl == std::string_view::npos ? input.size() : nl + 1;
  }
  for (std::size_t i = 0; i <= input.size(); i += 61) cuts.push_back(i);
  const std::size_t most = std::max<std::size_t>(8, 32 * 1024 / input.size());
  if (cuts.size() <= most) return cuts;
  std::vector<std::size_t> chosen;
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (const unsigned char c : input) h = (h ^ c) * 0x100000001B3ull;  // FNV-1a
  for (std::size_t k = 0; k < most; ++k)
    chosen.push_back(cuts[(h + k * cuts.size() / most) % cuts.size()]);
  return chosen;
}

// Fails when `others`, read from the same input another way (`how`), are not `parts`, or end in
// another error.
void compareReads(const std::vector<QueryPart>& parts, const MaybeError& err,
                  const std::vector<QueryPart>& others, const MaybeError& othersErr,
                  const std::string& how, std::string_view input) {
  for (std::size_t i = 0; i < std::max(parts.size(), others.size()); ++i) {
    if (i >= parts.size() || i >= others.size() || parts[i].type != others[i].type ||
        parts[i].text() != others[i].text() || !sameHeadTokens(parts, others, i)) {
      fuzz::fail(
          "read whole and " + how + ", part " + std::to_string(i) +
              " differs:\n    whole:  " + (i < parts.size() ? describe(parts[i]) : "(none)") +
              "\n    " + how + ": " + (i < others.size() ? describe(others[i]) : "(none)"),
          input);
    }
  }
  if (err != othersErr) {
    fuzz::fail("read whole and " + how + ", the errors differ: «" + (err ? err->message() : "") +
                   "» and «" + (othersErr ? othersErr->message() : "") + "»",
               input);
  }
}

}  // namespace
}  // namespace halvorix

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace halvorix;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // The dialect is decided as a split decides it, by the first block read whole. However the
  // input comes in pieces, every dialect reads the same parts from it.
  const sql::Dialect dialect = sql::dialectOf(input.substr(0, 64 * 1024));
  MaybeError wholeErr;
  input::StringByteSource whole(input);
  const auto parts = test::testing::readParts(whole, &wholeErr, dialect);
  {
    MaybeError piecesErr;
    PiecewiseSource pieces(input);
    compareReads(parts, wholeErr, test::testing::readParts(pieces, &piecesErr, dialect), piecesErr,
                 "read in small pieces", input);
  }
  for (const std::size_t pieceSize : {1, 61, 64, 65, 1000}) {
    // Of the large seeds of a split, reads of a few bytes each would take most of the time.
    if (pieceSize < 1000 && input.size() > 32 * 1024) continue;
    MaybeError piecesErr;
    test::testing::PiecewiseByteSource pieces(std::string(input), pieceSize);
    compareReads(parts, wholeErr, test::testing::readParts(pieces, &piecesErr, dialect), piecesErr,
                 "read in pieces of " + std::to_string(pieceSize), input);
  }
  const std::vector<std::size_t> cuts = cutsOf(input);
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::size_t cut = cuts[k];
    MaybeError cutErr;
    test::testing::CutByteSource src(input, cut);
    const std::string how = "read to byte " + std::to_string(cut) + " first";
    compareReads(parts, wholeErr, test::testing::readParts(src, &cutErr, dialect), cutErr, how,
                 input);
    // With runs, which take what a read holds whole, the same parts come too (at every fourth).
    if (k % 4 != 0) continue;
    MaybeError runsErr;
    test::testing::CutByteSource runsSrc(input, cut);
    const auto runParts = test::testing::readParts(runsSrc, &runsErr, dialect, true);
    const std::string problem = test::testing::runsProblem(runParts, parts, /*tokens=*/false);
    if (!problem.empty() || runsErr != wholeErr) {
      fuzz::fail(how + " with runs and read whole apart, " +
                     (problem.empty() ? "the errors differ" : problem),
                 input);
    }
  }
  // SQLite's string rules and PostgreSQL's are left to their own tests and the split target, the
  // reference below knowing MySQL's rules only.
  if (dialect != sql::Dialect::MySQL) return 0;

  // Read with runs, the same parts come, some of them together.
  MaybeError runsErr;
  input::StringByteSource withRuns(input);
  const auto runParts =
      test::testing::readParts(withRuns, &runsErr, sql::Dialect::MySQL, /*wholeRuns=*/true);
  if (runsErr == wholeErr) {
    const std::string problem = test::testing::runsProblem(runParts, parts);
    if (!problem.empty()) fuzz::fail("read with runs and read apart, " + problem, input);
  } else {
    fuzz::fail("read with runs and read apart, the errors differ", input);
  }

  const auto want =
      test::testing::lessLineCommentsBetweenStatements(input, test::testing::commandLinesOf(parts));
  if (!want) {
    if (!wholeErr)
      fuzz::fail("the input ends inside a quoted text, but reads without an error", input);
    return 0;
  }
  if (wholeErr) fuzz::fail("an error: " + wholeErr->message(), input);
  std::string joined;
  for (const QueryPart& p : parts) joined += p.text();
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
