#pragma once

#include <string>
#include <string_view>

#include "core/sql/querypart.h"
#include "errors/error.h"

namespace halvorix::sql {

// The data of «COPY table (columns) FROM stdin;» in its text format, written as the rows of a
// multi-row «INSERT INTO table (columns) OVERRIDING SYSTEM VALUE VALUES …», for a tool that sends
// a file's text to the server as SQL and has no psql to read COPY data.
//
// Every field becomes a quoted literal, which the server casts to its column's type with the
// type's input function, as COPY does: «\N» gives NULL, COPY's backslash escapes give the bytes
// they stand for (\b \f \n \r \t \v, octal \NNN, \xHH, any other byte after a backslash itself).
// A literal reads the same under either standard_conforming_strings: '…', or E'…' for a value
// that holds a backslash.
class CopyAsInsert {
 public:
  // The table and the columns of the COPY statement `copy` (its text through «;»), as it names
  // them: «public.t (a, b)». An error when the COPY takes options (a delimiter, NULL, …) that its
  // data's text format would depend on.
  static Result<std::string> targetOf(const QueryPart& copy);

  // Appends the row of one data line (without its line ending) to `out`: «(v1,v2,…)».
  // `readable`: the bytes from the line's start on that may be read, the line's and those after it
  // (its line ending, more of a read buffer), so that its end is read sixteen bytes at a time too.
  static void appendRow(std::string_view line, std::string& out, std::size_t readable = 0);
};

}  // namespace halvorix::sql
