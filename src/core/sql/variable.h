#pragma once

#include <cstdint>
#include <string_view>

namespace halvorix::sql {

// Where a variable that a SET statement assigns lives.
enum class VariableScope : std::uint8_t {
  Session,      // a system variable of the session: «x», «SESSION x», «@@x», «@@LOCAL.x»
  Global,       // «GLOBAL x», «@@GLOBAL.x»
  Persist,      // «PERSIST x», «@@PERSIST.x»
  PersistOnly,  // «PERSIST_ONLY x», «@@PERSIST_ONLY.x»
  User,         // «@x»
};

// The target of an assignment in a SET statement: its scope and its name as written, without the
// scope, the «@» of a user variable and the grave accents around a quoted name.
struct Variable {
  VariableScope scope = VariableScope::Session;
  std::string_view name;

  // Whether the name is a plain one: letters, digits, «_» and «$» only.
  bool hasPlainName() const noexcept;
};

// Reads the left side of an assignment («@@SESSION.sql_mode», «GLOBAL max_connections», «@v»),
// blanks around it already trimmed.
Variable variableOf(std::string_view target);

}  // namespace halvorix::sql
