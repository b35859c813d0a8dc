#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/partdescription.h"
#include "core/sql/token.h"
#include "errors/error.h"
#include "platform/unnamedfile.h"

namespace halvorix::sql {

enum class QueryPartType : std::uint8_t {
  Statement,
  Use,
  InsertHead,
  Row,
  FinishingClause,
  // SET, SQLite's PRAGMA, and a SELECT that assigns user variables: session state.
  Set,
  End,
  // A client DELIMITER command line: from its first token through its line feed.
  Delimiter,
  // The sandbox-mode line that mariadb-dump writes first («/*M!999999\- ...»).
  Sandbox,
  // psql's commands that later parts must know of, each its line: «\connect db» (a new session
  // in another database), «\restrict KEY» and «\unrestrict KEY» (commands other than
  // \unrestrict refused in between), «\encoding NAME» (the client's encoding).
  Connect,
  Restrict,
  Unrestrict,
  Encoding,
};

// Bytes of a part's text held in memory. A longer part (a row of 600 MB, a broken quote that runs
// to the end of a 4 GiB dump) keeps its first `keptHead` and last `keptTail` bytes in memory and
// the rest in a temporary file, so that a split needs the same memory whatever the dump holds.
// 4 MiB: no part of the usual dumps comes near it (rows of multi-row INSERTs are a few KB, a
// whole statement of mysqldump at most its 1 MB net buffer), and with it a split of a 600 MB row
// or of a 4 GiB dump with a broken quote peaks at 12 MiB resident (bench/hostile.sh), where
// holding the part whole took 1.0 GiB and 4.0 GiB.
inline constexpr std::size_t heldTextLimit = 4 * 1024 * 1024;
// tokens a part keeps its spans for: a long statement of short tokens keeps its first and last.
inline constexpr std::size_t heldTokenLimit = 64 * 1024;

// A statement or statement fragment. Its text is held once, as one string; each token is a span of
// it, so appending a token costs one copy of its bytes.
//
// Offsets (`Size`, the token spans) always count the whole text. Only a part whose text the dump
// repeats or copies is held whole however long it grows (SET, USE, client commands, INSERT heads,
// finishing clauses); other parts past `heldTextLimit` move their middle to a temporary file.
class QueryPart {
 public:
  struct TokenSpan {
    TokenType type;
    std::size_t begin;
    std::size_t size;
  };

  QueryPartType type = QueryPartType::Statement;
  std::vector<TokenSpan> tokens;
  // For a QueryPartType::Delimiter part: the delimiter it sets (empty when its line names none).
  std::string delimiter;
  // A command of the mysql client, its line as it stands, without a terminator: «use db»
  // (QueryPartType::Use), «charset utf8mb4» (QueryPartType::Set), «source f.sql», ...
  bool clientCommand = false;
  // For a QueryPartType::Set part: its assignments, each split at its first «=» (or «:=»):
  // «@a := 1» gives the variable «@a» and the value «1». One that holds no «=» («NAMES utf8»)
  // has the whole text as variable and no value.
  struct Assignment {
    std::size_t variableBegin, variableSize, valueBegin, valueSize;
    bool hasValue;
  };
  std::vector<Assignment> assignments;
  // A run: a part that holds several parts of one kind back to back, each as the parser would
  // give it alone — the rows of a multi-row INSERT, or one-row INSERT statements that begin with
  // the same head. Where each of them ends: its text's end offset and its tokens' end index.
  // Empty for a part that is one part.
  struct RunEnd {
    std::size_t text;
    std::size_t tokens;
  };
  std::vector<RunEnd> runEnds;
  // A part of «COPY … FROM stdin» and its data: the statement through the end of its line (of
  // type QueryPartType::InsertHead), or a line of the data (QueryPartType::Row); the last line
  // has the end-of-data line «\.» after it, as a TokenType::Terminator.
  bool copy = false;
  // An INSERT (or REPLACE) statement whose VALUES list does not read as rows («(2,'O'Donnell')»):
  // one part of type QueryPartType::Statement, to be written as it stands.
  bool notRows = false;
  // The size of the first part of a run; of a part that is no run, its size.
  std::size_t firstSize() const noexcept { return runEnds.empty() ? size() : runEnds[0].text; }
  // Of a one-row INSERT statement read whole (of type QueryPartType::Statement, alone or first of a
  // run): the size of its head, the part it would have begun with apart. 0 for other parts.
  std::size_t wholeHead = 0;
  // What the part does, as later rooms ask it: filled by the parser once it has read the part.
  PartDescription description;
  std::string_view variable(const Assignment& a) const {
    return std::string_view(text_).substr(a.variableBegin, a.variableSize);
  }
  std::string_view value(const Assignment& a) const {
    return std::string_view(text_).substr(a.valueBegin, a.valueSize);
  }

  // The text of the part: its tokens' literals joined. Of a part that moved its middle to a
  // temporary file (`spilled`), only its first and last bytes: write it with `writeTo`.
  const std::string& text() const noexcept { return text_; }
  // The size of the whole text.
  std::size_t size() const noexcept { return text_.size() + spilled_; }
  bool spilled() const noexcept { return spilled_ > 0; }
  // A token's text, or what is held of it.
  std::string_view literal(std::size_t i) const;
  // What is held of the text from offset `begin` on.
  std::string_view textFrom(std::size_t begin) const;

  // Hands the whole text to `write` (a function of a string_view that gives a MaybeError), in
  // order, in one or more pieces; stops at its first failure. The failure to keep the middle of a
  // long text is reported here.
  template <class Write>
  [[nodiscard]] MaybeError writeTo(Write&& write) const {
    if (spilled_ == 0) return write(std::string_view(text_));
    return writeSpilled(std::function<MaybeError(std::string_view)>(std::ref(write)));
  }

  // Turns a trailing comma into the statement terminator ";"; a line of COPY data gets the
  // end-of-data line after it, with the line's own line ending.
  void terminateStatement();

  // Swaps field by field: the split engine swaps parts twice per part, and the generic swap's
  // three moves cost more than the rest of its work on a one-row statement.
  friend void swap(QueryPart& a, QueryPart& b) noexcept {
    std::swap(a.type, b.type);
    std::swap(a.clientCommand, b.clientCommand);
    std::swap(a.copy, b.copy);
    std::swap(a.notRows, b.notRows);
    a.tokens.swap(b.tokens);
    // Only DELIMITER and SET parts fill these: most swaps have nothing to exchange there.
    if (!a.delimiter.empty() || !b.delimiter.empty()) a.delimiter.swap(b.delimiter);
    a.assignments.swap(b.assignments);
    a.runEnds.swap(b.runEnds);
    std::swap(a.wholeHead, b.wholeHead);
    std::swap(a.description, b.description);
    a.text_.swap(b.text_);
    std::swap(a.gap_, b.gap_);
    std::swap(a.spilled_, b.spilled_);
    if (a.spill_ || b.spill_) a.spill_.swap(b.spill_);
  }

  // Empties the part, keeping its storage for reuse.
  void clear() noexcept {
    type = QueryPartType::Statement;
    clientCommand = false;
    copy = false;
    notRows = false;
    tokens.clear();
    delimiter.clear();
    assignments.clear();
    runEnds.clear();
    wholeHead = 0;
    description = PartDescription{};
    text_.clear();
    if (spill_) dropSpill();
  }

  // Appends a token.
  void append(TokenType tokenType, std::string_view literal) {
    tokens.push_back({tokenType, size(), literal.size()});
    text_.append(literal);
  }

  // The text buffer that a scanner appends a token to before `addToken` records it.
  std::string& text() noexcept { return text_; }
  void addToken(TokenType tokenType, std::size_t begin) {
    tokens.push_back({tokenType, begin, size() - begin});
  }
  // Cuts the text back to offset `begin`, where its last token begins, and gives what was there;
  // false (and nothing cut) when that token is not held whole.
  bool takeBack(std::size_t begin, std::string& into) {
    if (spilled_ > 0 && begin < gap_ + spilled_) return false;
    into.assign(text_, begin - spilled_, std::string::npos);
    text_.resize(begin - spilled_);
    return true;
  }
  // Called by the scanner before a token and where a token goes on into its next read buffer,
  // once the part holds `heldTokenLimit` bytes: keeps the spans of a long statement of short
  // tokens to its first and last ones, and past `heldTextLimit` moves the middle of the text to
  // the temporary file, an unnamed one in `folder` (empty: $TMPDIR, else /tmp); parts held whole
  // are left as they are. Gives whether it moved text.
  bool holdLittle(const std::string& folder = {});

 private:
  // The temporary file and the first failure to write it; copying a part shares them.
  struct SpillFile {
    platform::UnnamedFile file;
    std::string folder;  // where it is
    MaybeError err;
  };
  static constexpr std::size_t keptHead = 64 * 1024;  // what statementkind reads of a statement
  static constexpr std::size_t keptTail = 4 * 1024;   // the last token, and the byte before it

  // The index in text_ of offset `at` of the whole text; npos for a byte in the middle.
  std::size_t held(std::size_t at) const noexcept {
    if (spilled_ == 0 || at < gap_) return at;
    return at >= gap_ + spilled_ ? at - spilled_ : std::string::npos;
  }
  void dropSpill() noexcept;
  bool spill(const std::string& folder);
  [[nodiscard]] MaybeError writeSpilled(
      const std::function<MaybeError(std::string_view)>& write) const;

  std::string text_;
  // text_ = the first gap_ bytes, then (in spill_) spilled_ bytes, then the rest of text_.
  std::size_t gap_ = 0;
  std::size_t spilled_ = 0;
  std::shared_ptr<SpillFile> spill_;
};

}  // namespace halvorix::sql
