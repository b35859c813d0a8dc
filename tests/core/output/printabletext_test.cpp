#include "core/output/printabletext.h"

#include <gtest/gtest.h>

#include <string>

namespace halvorix::output {
namespace {

// What a name from the dump may hold, as it is shown: control bytes and bytes that are not UTF-8
// escaped, text of any script kept.
TEST(PrintableText, EscapesWhatATerminalWouldRun) {
  const struct {
    std::string in;
    std::string want;
  } cases[] = {
      {"tmp", "tmp"},
      {"a\\b 'c' `d`", "a\\b 'c' `d`"},              // backslashes and quotes stay
      {"\x1B]0;owned\x07t", "\\x1B]0;owned\\x07t"},  // sets a terminal's title
      {"\x1B[2J\x1B[31mred", "\\x1B[2J\\x1B[31mred"},
      {"a\nb\rc\td\x7F", "a\\x0Ab\\x0Dc\\x09d\\x7F"},
      {std::string("n\0ul", 4), "n\\x00ul"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},          // CSI, U+009B, as C1 control
      {"\xC2\xA0", "\xC2\xA0"},  // U+00A0 is no control
      {"\x9B"
       "2J",
       "\\x9B2J"},                          // CSI as one byte of no UTF-8
      {"\xE9t\xE9", "\\xE9t\\xE9"},         // Latin-1
      {"\xC0\xAF", "\\xC0\\xAF"},           // overlong «/»
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
      {"\xE2\x82", "\\xE2\\x82"},           // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(printableText(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace halvorix::output
