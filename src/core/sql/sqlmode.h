#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/sql/querypart.h"

namespace halvorix::sql {

// What of the session's sql_mode changes how the statements after it read.
struct SqlModeRules {
  // A backslash is an ordinary byte inside '…' and "…": «'C:\dir\'» ends at its last quote.
  bool noBackslashEscapes = false;
  // "…" quotes a name, like grave accents, without escapes (ANSI_QUOTES, also in ANSI, DB2,
  // MAXDB, MSSQL, ORACLE and POSTGRESQL).
  bool ansiQuotes = false;

  friend bool operator==(const SqlModeRules&, const SqlModeRules&) = default;
};

// Follows the SET statements of a dump that change sql_mode, in every form: SET sql_mode, SET
// SESSION or LOCAL sql_mode, SET @@sql_mode, @@SESSION. and @@LOCAL., in a versioned comment, with
// «=» or «:=». The value is one text of mode names, DEFAULT, or a user variable that saved the
// mode before («SET @OLD_SQL_MODE=@@SQL_MODE» … «SET SQL_MODE=@OLD_SQL_MODE»); any other value
// (a function of the mode, two texts in a row) leaves the rules as they were. The parser hands
// it only SET statements that the server would run.
class SqlModeFollower {
 public:
  // Takes a part of type QueryPartType::Set; whether the rules changed.
  bool follow(const QueryPart& part);
  const SqlModeRules& rules() const noexcept { return rules_; }

 private:
  SqlModeRules rules_;
  // User variables that hold a mode saved from @@sql_mode, by lower-case name.
  std::vector<std::pair<std::string, SqlModeRules>> saved_;
};

// The rules of a text of mode names, «'NO_BACKSLASH_ESCAPES,ANSI_QUOTES'» (quotes included).
SqlModeRules sqlModeRulesOf(std::string_view quotedNames);

}  // namespace halvorix::sql
