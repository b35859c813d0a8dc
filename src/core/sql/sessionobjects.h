#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/sql/partdescription.h"
#include "core/sql/querypart.h"

namespace halvorix::sql {

// What a statement does to the temporary tables and prepared statements of its session, with the
// names it gives them (without grave accents): CREATE [OR REPLACE] TEMPORARY TABLE [IF NOT EXISTS]
// name, DROP [TEMPORARY] TABLE[S] [IF EXISTS] names, PREPARE name, DEALLOCATE PREPARE name,
// DROP PREPARE name, EXECUTE name. Read from the statement's tokens.
struct SessionObjectChange {
  SessionObjectStep step = SessionObjectStep::None;
  std::vector<std::string> names;
};
SessionObjectChange sessionObjectChangeOf(const QueryPart& part);

// Whether a part names table `lowerName`, in any letter case: a word that is the name, quoted or
// not, or ends with «.name» (its database before it).
bool namesTable(const QueryPart& part, std::string_view lowerName);

}  // namespace halvorix::sql
