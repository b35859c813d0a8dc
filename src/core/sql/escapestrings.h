#pragma once

#include "core/sql/querypart.h"

namespace halvorix::sql {

// Writes every '…' text of `part` that holds a backslash as E'…', which reads the same whatever
// standard_conforming_strings says and whoever splits the text into statements: a tool that sends
// a file as one query parses all of it by the server's setting, before the file's own «SET
// standard_conforming_strings» runs, and a web tool that cuts a file into statements itself
// (Adminer) takes a backslash in any quoted text for an escape. `escapes`: the session reads
// '…' with backslash escapes (standard_conforming_strings off), so that only the «E» is added;
// otherwise each backslash is doubled too. Texts with a prefix (E'…', B'…', N'…'), quoted names,
// dollar quotes and comments stay as they are; so does a part held only in part
// (QueryPart::spilled).
void writeEscapeStrings(QueryPart& part, bool escapes);

}  // namespace halvorix::sql
