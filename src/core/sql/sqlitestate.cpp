#include "core/sql/sqlitestate.h"

#include "core/sql/text.h"

namespace halvorix::sql {

// The transitions of sqlite3_complete: CREATE [TEMP] TRIGGER opens a body in which a «;» ends the
// statement only when END and then «;» follow it; every other statement ends at its «;».
SqliteState nextSqliteState(SqliteState state, TokenType type, std::string_view literal) {
  if (type == TokenType::Whitespace) return state;
  const bool semi = type == TokenType::Terminator;
  const auto is = [&](std::string_view lower) {
    return type == TokenType::Word && equalsIgnoringCase(literal, lower);
  };
  switch (state) {
    case SqliteState::Start:
      if (semi) return SqliteState::Start;
      if (is("create")) return SqliteState::Create;
      return is("explain") ? SqliteState::Explain : SqliteState::Normal;
    case SqliteState::Explain:  // EXPLAIN [QUERY PLAN] CREATE ...
      if (semi) return SqliteState::Start;
      if (is("create")) return SqliteState::Create;
      return is("explain") || is("temp") || is("temporary") || is("trigger") || is("end")
                 ? SqliteState::Normal
                 : SqliteState::Explain;
    case SqliteState::Normal:
      return semi ? SqliteState::Start : SqliteState::Normal;
    case SqliteState::Create:
      if (semi) return SqliteState::Start;
      if (is("temp") || is("temporary")) return SqliteState::Create;
      return is("trigger") ? SqliteState::Trigger : SqliteState::Normal;
    case SqliteState::Trigger:
      return semi ? SqliteState::Semi : SqliteState::Trigger;
    case SqliteState::Semi:
      if (semi) return SqliteState::Semi;
      return is("end") ? SqliteState::End : SqliteState::Trigger;
    case SqliteState::End:
      return semi ? SqliteState::Start : SqliteState::Trigger;
  }
  return SqliteState::Normal;
}

}  // namespace halvorix::sql
