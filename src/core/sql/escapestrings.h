#pragma once

#include "core/sql/querypart.h"

namespace halvorix::sql {

// For a session with standard_conforming_strings off, whose '…' texts take backslash escapes:
// writes every such text of `part` that holds a backslash as E'…', which reads the same under
// either setting. A tool that sends a file as one query parses all of it by the server's setting,
// before the file's own «SET standard_conforming_strings = off» runs. Texts with a prefix (E'…',
// B'…', N'…'), quoted names, dollar quotes and comments stay as they are; so does a part held
// only in part (QueryPart::spilled).
void prefixEscapeStrings(QueryPart& part);

}  // namespace halvorix::sql
