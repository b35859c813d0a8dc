#pragma once

#include <string>
#include <string_view>

#include "core/sql/querypart.h"

namespace halvorix::sql {

// A client command that rides along on the line of a statement or of another client command:
// psql and the mysql client run every backslash command outside quoted texts and comments,
// inside a statement too («SET work_mem = 65536 \! cmd», «/*!40101 SET NAMES utf8mb4 \! cmd */»),
// and psql ends a command's arguments at the next backslash («\connect db \! cmd»). A part that
// every later file repeats must repeat only the statement or the command itself.
struct RidingCommands {
  enum class Outcome : std::uint8_t {
    None,     // no command rides on the part
    Cut,      // `part` holds the statement without them
    Refused,  // `command` ends or clears the statement: what the client runs cannot be told apart
  };
  Outcome outcome = Outcome::None;
  QueryPart part;
  std::string command;
};

// The statement `part` (a SET, a RESET, a set_config call) without the client commands inside
// it, each cut with its arguments: psql's to the end of its line, the mysql client's to the
// delimiter, the end of the versioned comment or of the line, whichever comes first. `psql`: the
// dump is read as psql reads it. Only the text and the tokens of the part are kept.
RidingCommands cutRidingCommands(const QueryPart& part, bool psql);

// The line of a psql command (\connect, \encoding, \restrict) as far as the command's own
// arguments go: up to the first backslash outside its quoted arguments, blanks around it
// dropped, ended by a line feed; the line as it stands (blanks before it dropped) when nothing
// rides on it.
std::string psqlCommandItself(std::string_view line);

}  // namespace halvorix::sql
