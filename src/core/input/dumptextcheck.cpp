#include "core/input/dumptextcheck.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "core/input/inputerrors.h"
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

// `what` says what the dump is instead of UTF-8. A declaration of the encoding further on would
// tell the server the old one for the converted bytes: it must say UTF-8 too.
Error convertHint(const std::string& path, const std::string& what, const char* iconvName) {
  const std::string source = path == "-" ? std::string("DUMP") : path;
  return Error(what + ", not UTF-8: convert it first, for example with «iconv -f " + iconvName +
               " -t UTF-8 " + source +
               " > dump-utf8.sql», and make any declaration of its encoding further on (SET NAMES, "
               "SET client_encoding) say UTF-8 too");
}

// Whether the start of the dump declares the encoding its client sends: MySQL's «SET NAMES»,
// «SET CHARACTER SET» or «character_set_client», PostgreSQL's «client_encoding» or psql's
// «\encoding». Such a dump reaches its server as the bytes it declares, and so do its parts,
// which repeat the declaration. Read as words in lower case, quotes and comments included: the
// start is only looked at once.
bool declaresClientEncoding(std::string_view start) {
  auto wordByte = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '\\';
  };
  std::string words[3];  // the word before the one before, the one before, this one
  std::size_t i = 0;
  while (i < start.size()) {
    while (i < start.size() && !wordByte(static_cast<unsigned char>(start[i]))) ++i;
    const std::size_t from = i;
    while (i < start.size() && wordByte(static_cast<unsigned char>(start[i]))) ++i;
    if (i == from) break;
    words[0] = std::move(words[1]);
    words[1] = std::move(words[2]);
    words[2].assign(start.substr(from, i - from));
    for (char& c : words[2]) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const std::string& w = words[2];
    if (w == "client_encoding" || w == "\\encoding" || w == "character_set_client") return true;
    if (words[1] == "set" && w == "names") return true;
    if (words[0] == "set" && words[1] == "character" && w == "set") return true;
  }
  return false;
}

// An archive, told by its first bytes: its error, or none.
MaybeError archiveOf(std::string_view start, const std::string& path) {
  if (startsWith(start, "PGDMP"sv)) return pgDumpArchiveError(path);
  // A tar header's magic at 257, «ustar» for POSIX and GNU alike; pg_dump's tar format begins
  // with its table of contents.
  if (start.size() >= 263 && start.substr(257, 5) == "ustar"sv) {
    if (startsWith(start, "toc.dat\0"sv)) return pgDumpArchiveError(path);
    return archiveError(path, "tar", "tar -xf");
  }
  if (startsWith(start, "PK\x03\x04"sv) || startsWith(start, "PK\x05\x06"sv)) {
    return archiveError(path, "ZIP", "unzip");
  }
  if (startsWith(start, "7z\xbc\xaf\x27\x1c"sv)) return archiveError(path, "7z", "7z x");
  if (startsWith(start, "Rar!\x1a\x07"sv)) return archiveError(path, "RAR", "unrar x");
  return std::nullopt;
}

Error unicodeHint(const std::string& path, const char* encoding, const char* iconvName) {
  return convertHint(path, "the dump is " + std::string(encoding) + " text", iconvName);
}

}  // namespace

MaybeError checkDumpText(std::string_view start, bool startIsAll, const std::string& path) {
  if (auto err = archiveOf(start, path)) return err;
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
  }
  // A first line longer than the block is not checked.
  if ((nl != std::string_view::npos || startIsAll) && !isValidUTF8(line)) {
    if (!looksLikeEightBitText(start)) return binaryInputError;
    if (!declaresClientEncoding(start)) {
      return convertHint(path,
                         "the dump's first line is text in a character set of one byte per "
                         "character, such as Latin-1 or Windows-1252",
                         "WINDOWS-1252");
    }
  }
  // Refused here, before anything is made; later blocks are checked as they are read.
  if (const void* nul = std::memchr(start.data(), 0, start.size())) {
    return nulByteError(path, static_cast<const char*>(nul) - start.data());
  }
  return std::nullopt;
}

}  // namespace halvorix::input
