#pragma once

#include <cstdint>
#include <string_view>

#include "core/sql/token.h"

namespace halvorix::sql {

// SQLite's reading of where a statement ends (sqlite3_complete): the state after the tokens so
// far. Inside CREATE TRIGGER a «;» ends the statement only after «; END».
enum class SqliteState : std::uint8_t {
  Start,
  Normal,
  Explain,
  Create,
  Trigger,
  Semi,  // a «;» inside a trigger's body
  End,
};

// The state after `state` and a token of type `type` whose text is `literal`.
SqliteState nextSqliteState(SqliteState state, TokenType type, std::string_view literal);

}  // namespace halvorix::sql
