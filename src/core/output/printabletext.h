#pragma once

#include <string>
#include <string_view>

namespace halvorix::output {

// A text that may hold bytes of the dump (a table's or a variable's name in a warning) as it can
// be shown on a terminal or in a dialog: every control byte (C0, DEL, and the C1 controls
// U+0080 to U+009F) and every byte that is not part of valid UTF-8 written as «\xHH», so that a
// name cannot move the cursor, clear the screen or set the window's title. Everything else,
// backslashes too, stays as it is.
std::string printableText(std::string_view text);

}  // namespace halvorix::output
