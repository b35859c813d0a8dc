#include "core/input/dumptextcheck.h"

#include <algorithm>
#include <cstddef>

#include "core/input/utf8.h"
#include "errors/commonerrors.h"

namespace halvorix::input {

namespace {

using namespace std::string_view_literals;

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// "UTF-16LE" or "UTF-16BE" when at least a third of the first characters, read as UTF-16, are
// ASCII (a NUL byte on one side of the pair and none on the other side): what a dump of SQL text
// in UTF-16 looks like without its byte-order mark.
const char* utf16ByNulBytes(std::string_view s) {
  const std::size_t pairs = std::min<std::size_t>(s.size() / 2, 2048);
  if (pairs < 16) return nullptr;  // too little to tell from a few binary bytes
  std::size_t evenNul = 0, oddNul = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    evenNul += s[2 * i] == '\0';
    oddNul += s[2 * i + 1] == '\0';
  }
  if (oddNul * 3 >= pairs && evenNul * 20 < pairs) return "UTF-16LE";
  if (evenNul * 3 >= pairs && oddNul * 20 < pairs) return "UTF-16BE";
  return nullptr;
}

// Whether a start that is not UTF-8 still reads as text in a character set of one byte per
// character: no control bytes but tab, line feed, carriage return and form feed. (A PNG image's
// first line, «\x89PNG», would pass alone; the NUL bytes after it do not.)
bool looksLikeEightBitText(std::string_view start) {
  for (const char c : start) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f') || b == 0x7f) return false;
  }
  return true;
}

// `what` says what the dump is instead of UTF-8.
Error convertHint(const std::string& path, const std::string& what, const char* iconvName) {
  const std::string source = path == "-" ? std::string("DUMP") : path;
  return Error(what + ", not UTF-8: convert it first, for example with «iconv -f " + iconvName +
               " -t UTF-8 " + source + " > dump-utf8.sql»");
}

Error unicodeHint(const std::string& path, const char* encoding, const char* iconvName) {
  return convertHint(path, "the dump is " + std::string(encoding) + " text", iconvName);
}

}  // namespace

MaybeError checkDumpText(std::string_view start, bool startIsAll, const std::string& path) {
  // UTF-32 first: its little-endian mark begins with UTF-16's.
  if (startsWith(start, "\xff\xfe\0\0"sv)) return unicodeHint(path, "UTF-32LE", "UTF-32");
  if (startsWith(start, "\0\0\xfe\xff"sv)) return unicodeHint(path, "UTF-32BE", "UTF-32");
  if (startsWith(start, "\xff\xfe"sv)) return unicodeHint(path, "UTF-16LE", "UTF-16");
  if (startsWith(start, "\xfe\xff"sv)) return unicodeHint(path, "UTF-16BE", "UTF-16");
  if (const char* utf16 = utf16ByNulBytes(start)) return unicodeHint(path, utf16, utf16);

  std::string_view line = start;
  const std::size_t nl = line.find('\n');
  if (nl != std::string_view::npos) {
    line = line.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  } else if (!startIsAll) {
    return std::nullopt;  // a first line longer than the block is not checked
  }
  if (isValidUTF8(line)) return std::nullopt;
  if (looksLikeEightBitText(start)) {
    return convertHint(path,
                       "the dump's first line is text in a character set of one byte per "
                       "character, such as Latin-1 or Windows-1252",
                       "WINDOWS-1252");
  }
  return binaryInputError;
}

}  // namespace halvorix::input
