/*
 * Works in two passes: the first walks the SQL once, stepping over quoted names, comments and
 * dollar quotes, and lists the single bytes to insert; the second builds the new text from that
 * list and then shifts the part's token, run, assignment and head offsets to match. The list
 * ascends and its offsets count in the old text, which both the copying and the binary search of
 * the shift rely on.
 */
#include "core/sql/escapestrings.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace halvorix::sql {

namespace {

// Bytes from 0x80 up count too, so a quote or «$» right after a multi-byte letter is taken as
// continuing a word.
constexpr bool isIdentifierByte(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Where the dollar quote «$tag$» that begins at `i` ends its opening, or npos when none begins.
std::size_t dollarTagEnd(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  if (j < s.size() && s[j] >= '0' && s[j] <= '9') return std::string_view::npos;  // «$1»
  while (j < s.size() && s[j] != '$' && isIdentifierByte(static_cast<unsigned char>(s[j]))) ++j;
  // The result lies one past the closing «$»: for an opening at 0, «$$» gives 2 and «$fn$» gives
  // 4.
  return j < s.size() && s[j] == '$' ? j + 1 : std::string_view::npos;
}

// A byte put before an offset of the text.
struct Insertion {
  std::size_t at;
  char byte;
};

// What goes into the text: an «E» before the opening quote of each '…' with a backslash, and,
// where a backslash is an ordinary byte (`escapes` false), a second backslash before each one.
std::vector<Insertion> insertionsOf(std::string_view s, bool escapes) {
  std::vector<Insertion> at;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const bool afterIdentifier = i > 0 && isIdentifierByte(static_cast<unsigned char>(s[i - 1]));
    if (c == '\'') {
      bool backslash = false;
      const std::size_t before = at.size();
      // Put in before a backslash is seen, so that the list stays ascending: «'a\b'» with
      // `escapes` false gives {0, E} and {2, \}.
      if (!afterIdentifier) at.push_back({i, 'E'});
      std::size_t j = i + 1;
      for (; j < s.size(); ++j) {
        if (s[j] == '\\') {
          backslash = true;
          if (escapes) {
            // Passes over the escaped byte, or the quote of «\'» would end the text.
            ++j;
          } else if (!afterIdentifier) {
            at.push_back({j, '\\'});
          }
        } else if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            ++j;
          } else {
            break;
          }
        }
      }
      // Without a backslash the text reads the same under either setting, so its «E» is taken
      // back.
      if (!backslash) at.resize(before);
      i = j + 1;
    } else if (c == '"') {
      // A doubled quote closes the name and at once opens another, which ends at the same place.
      const std::size_t end = s.find('"', i + 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      const std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      int depth = 1;
      i += 2;
      while (i < s.size() && depth > 0) {
        if (s.compare(i, 2, "/*") == 0) {
          ++depth;
          i += 2;
        } else if (s.compare(i, 2, "*/") == 0) {
          --depth;
          i += 2;
        } else {
          ++i;
        }
      }
    } else if (c == '$' && !afterIdentifier) {
      const std::size_t tagEnd = dollarTagEnd(s, i);
      if (tagEnd == std::string_view::npos) {
        ++i;
        continue;
      }
      const std::string_view tag = s.substr(i, tagEnd - i);
      // Only the same tag closes, so «$a$» inside «$b$ … $b$» is content.
      const std::size_t end = s.find(tag, tagEnd);
      i = end == std::string_view::npos ? s.size() : end + tag.size();
    } else {
      ++i;
    }
  }
  return at;
}

}  // namespace

void writeEscapeStrings(QueryPart& part, bool escapes) {
  if (part.spilled() || part.text().find('\\') == std::string::npos) return;
  const std::vector<Insertion> at = insertionsOf(part.text(), escapes);
  if (at.empty()) return;
  std::string& text = part.text();
  std::string out;
  out.reserve(text.size() + at.size());
  std::size_t from = 0;
  for (const Insertion& p : at) {
    out.append(text, from, p.at - from);
    out += p.byte;
    from = p.at;
  }
  out.append(text, from, std::string::npos);
  text.swap(out);
  // An offset moves by the letters put before it; a text's own «E» joins its token.
  const auto moved = [&](std::size_t x) {
    // Counts the insertions strictly before x: one at x itself goes to the token that begins
    // there, not to the one that ends there. A token «'\'» from 6 to 9, with insertions at 6 and
    // 7, comes to span 6 to 11.
    return x + static_cast<std::size_t>(
                   std::lower_bound(at.begin(), at.end(), x,
                                    [](const Insertion& a, std::size_t v) { return a.at < v; }) -
                   at.begin());
  };
  for (QueryPart::TokenSpan& t : part.tokens) {
    // The end needs the old begin, so it is worked out before that is overwritten.
    const std::size_t end = moved(t.begin + t.size);
    t.begin = moved(t.begin);
    t.size = end - t.begin;
  }
  for (QueryPart::RunEnd& e : part.runEnds) e.text = moved(e.text);
  for (QueryPart::Assignment& a : part.assignments) {
    const std::size_t variableEnd = moved(a.variableBegin + a.variableSize);
    const std::size_t valueEnd = moved(a.valueBegin + a.valueSize);
    a.variableBegin = moved(a.variableBegin);
    a.variableSize = variableEnd - a.variableBegin;
    a.valueBegin = moved(a.valueBegin);
    a.valueSize = valueEnd - a.valueBegin;
  }
  if (part.wholeHead > 0) part.wholeHead = moved(part.wholeHead);
}

}  // namespace halvorix::sql
