#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/sql/querypart.h"

namespace halvorix::sql {

// The SET statements that every new part file repeats, in order, so that it runs with the session
// settings in force where it begins.
//
// Dumps bracket every table, view and routine with the same save, set and restore statements
// («SET @saved_cs_client = @@character_set_client», «SET character_set_client = utf8mb4», «SET
// character_set_client = @saved_cs_client»). Repeating all of them would let the preamble outgrow
// the parts, so a block of statements that comes again right after itself is kept once, when
// running it twice leaves the session exactly as running it once. That is decided by running the
// block on symbols: only assignments of literals and of single variables take part; a statement
// with anything else (a function call, arithmetic on a variable, SET NAMES) is never dropped.
//
// A statement is also dropped when all it assigns is assigned a literal again by a later
// statement, and no statement in between reads it or could (one that does not take part): a
// dump that sets @v anew before every row keeps one «SET @v = …» instead of one per row.
//
// A setting that is one value as a whole, whatever the statement says of it (the role of SET ROLE,
// NONE, DEFAULT and ALL included), is kept only as its latest statement sets it.
class SessionSettings {
 public:
  // Adds a SET statement: the part the parser gave, and its text as the preamble writes it.
  // `tag`, when not negative, names the statement for `forEachTag`. `whole`, when not empty, is
  // the one setting the statement sets whole (PostgreSQL's SET sets one), which a later
  // statement on it replaces.
  void add(const QueryPart& part, std::string statement, int tag = -1, std::string whole = {});
  const std::vector<std::string>& statements() const noexcept { return texts_; }
  // The bytes of the statements kept, together.
  std::size_t textBytes() const noexcept { return textBytes_; }
  // Calls `f` with the tag of every statement kept that was added with one.
  template <class F>
  void forEachTag(F&& f) const {
    for (const Entry& e : entries_) {
      if (e.tag >= 0) f(e.tag);
    }
  }
  void clear() {
    texts_.clear();
    entries_.clear();
    textBytes_ = 0;
  }

 private:
  using Symbols = std::map<std::string, std::string>;
  struct Assignment {
    std::string variable;
    std::string value;  // «=literal» or «@variable» (normalised)
  };
  struct Entry {
    bool known = false;  // all its assignments are of the forms that take part
    std::vector<Assignment> assignments;
    // The setting that the statement sets whole, whose later statement replaces it («role»);
    // empty for the others.
    std::string whole;
    int tag = -1;
  };

  static Entry parse(const QueryPart& part);
  static void run(const Entry& e, Symbols& state);
  bool collapseRepeatedBlock();
  void dropReplaced();
  void dropOverwritten();

  std::vector<std::string> texts_;
  std::size_t textBytes_ = 0;  // of texts_
  std::vector<Entry> entries_;
};

}  // namespace halvorix::sql
