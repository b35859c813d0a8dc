/*
 * Builds the errors that turn away a dump which is damaged, cut short, binary or an archive, each
 * with what to do next. Nothing here reads the dump or keeps state: callers such as checkDumpText
 * have judged the bytes and pass in what they found. The path goes through one helper for the
 * prose and, where a command is suggested, through another for its argument, so «-» never shows up
 * bare in a message.
 */
#include "core/input/inputerrors.h"

#include <string_view>

namespace halvorix::input {

namespace {

// The dump as a command's argument: standard input has no name to give.
std::string argumentOf(const std::string& path) { return path == "-" ? "DUMP" : path; }

std::string nameOf(const std::string& path) {
  if (path == "-") return "the dump on standard input";
  return path;
}

// The file name pg_restore is told to write: the archive's name with .sql for its extension, and
// never the archive's own name (a custom-format archive named shop.sql).
std::string plainDumpName(const std::string& path) {
  if (path == "-") return "dump.sql";
  // A view into path, narrowed without copying. Trailing slashes go first: for «backup/» the base
  // would otherwise be empty.
  std::string_view base = path;
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  if (const std::size_t slash = base.rfind('/'); slash != std::string_view::npos) {
    base.remove_prefix(slash + 1);
  }
  std::string_view stem = base;
  // A dot at position 0 is no extension: «.dump» becomes «.dump.sql», not «.sql».
  if (const std::size_t dot = stem.rfind('.'); dot != std::string_view::npos && dot > 0) {
    stem = stem.substr(0, dot);
  }
  std::string name = std::string(stem) + ".sql";
  // «/srv/shop.dump» gives «shop.sql», but «shop.sql» gives «shop-plain.sql».
  if (name == base) name = std::string(stem) + "-plain.sql";
  return name;
}

}  // namespace

// format is both the name in the prose and the command to run, so it must be the tool's own name,
// as in «gzip -t».
Error damagedStreamError(const std::string& path, const std::string& format,
                         const std::string& why) {
  return Error(Errc::Damaged, "the " + format + " stream of " + nameOf(path) + " is damaged (" +
                                  why +
                                  "): fetch or make the dump again, and check the copy with «" +
                                  format + " -t " + argumentOf(path) + "» before splitting it");
}

Error truncatedStreamError(const std::string& path, const std::string& format,
                           const std::string& why) {
  return Error(Errc::Truncated, "the " + format + " stream of " + nameOf(path) +
                                    " is damaged or cut short (" + why +
                                    "): fetch or make the dump again to split all of it");
}

// offset counts from 0 in the text after decompression, so for a compressed dump it is no position
// in the file.
Error nulByteError(const std::string& path, std::int64_t offset, const std::string& format) {
  const std::string where = "byte " + std::to_string(offset) + " of its text";
  if (!format.empty()) {
    return Error(Errc::BinaryInput,
                 nameOf(path) + " is not a text file: " + where + ", as " + format +
                     " unpacks it, is a NUL byte, which no SQL dump holds; the " + format +
                     " stream is damaged or holds no dump: check it with «" + format + " -t " +
                     argumentOf(path) + "», and choose a sound dump");
  }
  return Error(Errc::BinaryInput,
               nameOf(path) + " is not a text file: " + where +
                   " is a NUL byte, which no SQL dump holds; choose the dump itself, or make it "
                   "again if this is the dump");
}

// folder changes the wording only, as pg_restore takes a directory in the same place as a file.
Error pgDumpArchiveError(const std::string& path, bool folder) {
  return Error(Errc::BinaryInput,
               nameOf(path) + " is a pg_dump archive" + (folder ? " of the directory format" : "") +
                   ", not SQL: make a plain dump of it with «pg_restore -f " + plainDumpName(path) +
                   " " + argumentOf(path) + "» and split that");
}

// tool carries its options, since only the path is added: «tar -xf» becomes «tar -xf shop.tar».
Error archiveError(const std::string& path, const std::string& kind, const std::string& tool) {
  return Error(Errc::BinaryInput, nameOf(path) + " is a " + kind +
                                      " archive, not SQL: unpack it («" + tool + " " +
                                      argumentOf(path) + "») and choose the .sql file inside");
}

}  // namespace halvorix::input
