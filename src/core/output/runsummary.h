#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/split/placement.h"
#include "core/sql/dialect.h"
#include "core/sql/importtool.h"

namespace halvorix::output {

class PartFileNames;

// A part file larger than the maximum, and why.
struct OversizedPart {
  std::string fileName;  // its name in the target folder, «shop_012.sql»
  std::uint64_t size = 0;
  // An ON DUPLICATE KEY UPDATE clause appended to it is longer than the room kept for it; else a
  // single statement or row, with what must precede it in every part, does not fit.
  bool becauseOfClause = false;
  std::optional<std::uint64_t> gzipSize;  // plain parts only: its size gzip-compressed, when that
                                          // is within the maximum
  // It holds an INSERT statement whose rows do not read as rows, written whole as it stands.
  bool notRows = false;
  // Its SQL, when that is over the bound of a part's SQL (RunSummary::maxSqlSize); its file may
  // then be within the maximum.
  std::optional<std::uint64_t> sqlSize = std::nullopt;
  std::uint64_t sqlBound = 0;  // that bound
};

// What a split run wrote: what the command line, the window and the readme tell the user.
struct RunSummary {
  std::string dump;  // as the user named it; «-» for standard input
  std::string targetDir;
  std::uint64_t maxPartSize = 0;
  std::uint64_t maxSqlSize = 0;  // the most SQL a part may hold; 0: no bound but the maximum
  bool gzipParts = false;
  int gzipLevel = 6;           // of gzip parts
  std::string partName;        // the part files are «<partName>_<number><extension>»
  std::string extension;       // «.sql» or «.sql.gz»
  std::int64_t partCount = 0;  // the part files on disk, each whole
  std::string firstPart;       // file names in the target folder; empty when no part was written
  std::string lastPart;
  // Every statement of the dump is in the parts, each whole: the set is complete, also when what
  // came after them failed (the manifest, the readme).
  bool complete = false;
  // Of a run that could not write a part whole: that part and the ones begun after it, removed
  // (the first and the last of them; empty when none was on disk).
  std::string firstRemovedPart;
  std::string lastRemovedPart;
  std::int64_t removedEarlierParts = 0;  // of an earlier split, removed before the first part
  // Written before the dump turned out damaged or binary, and removed at the end: none of them
  // can be trusted.
  std::int64_t removedUntrustedParts = 0;
  std::vector<OversizedPart> oversized;
  std::vector<std::string> sessionWarnings;  // each a sentence that names the part files
  // What the dump was read as: the rules its parts follow, and the client that imports them.
  sql::Dialect dialect = sql::Dialect::MySQL;
  bool dialectAsked = false;  // the request named it; otherwise the dump's beginning told it
  // The parts hold what only the dialect's own client runs: psql's backslash commands (\connect,
  // \restrict) or the data of COPY … FROM stdin, the mysql client's commands.
  bool needsClient = false;
  // The tool the parts were made for, and whether the user named it (--for); the readme then
  // speaks of that tool alone.
  sql::ImportTool importTool = sql::ImportTool::Client;
  bool toolChosen = false;
  // The dump selects its database (USE, \connect) or creates it (CREATE DATABASE).
  bool selectsDatabase = false;
  // pg_dumpall's dump of a cluster: its first part recreates the role the import connects as.
  bool clusterDump = false;
  // The files the dump loads with the mysql client's «source», as it names them.
  std::vector<std::string> sourcedFiles;
  std::string readmePath;  // once the readme is written
};

// The one wording of a summary's pieces, as the command line prints them; the window and the
// readme use the same words.

// «1 part file», «3 part files».
std::string partFilesText(std::int64_t count);

// A size for people: «812 bytes», «1.5 KB», «2.0 MB».
std::string sizeText(std::uint64_t bytes);

// «removed 3 part files of an earlier run from DIR».
std::string removedEarlierText(std::int64_t count, const std::string& targetDir);

// «the 3 part files written before that were removed from DIR: none of them can be trusted».
std::string removedUntrustedText(std::int64_t count, const std::string& targetDir);

// «shop_012.sql holds 3000000 bytes, more than the maximum of 2097152: a single statement or row,
// with the statements that must precede it in every part, is larger than that»; the file named
// with its folder when one is given.
std::string oversizedText(const OversizedPart& part, std::uint64_t maxPartSize,
                          const std::string& folder = {});

// Why a run with gzip parts would take an oversized plain part, empty when it would not:
// «this part compresses to 1.2 MB».
std::string gzipHintText(const OversizedPart& part);

// A session warning of the placement as a sentence that names the part files: «shop_0.sql sets
// @n from a query; shop_1.sql to shop_3.sql run it again against the data as it stands then».
std::string sessionWarningText(const split::SessionWarning& warning, const PartFileNames& names);

// «the dump was read as PostgreSQL, as its beginning shows», «…, as asked».
std::string dialectText(const RunSummary& summary);

// How to import the parts, in a few sentences for the dump's dialect and the client it needs: what
// the window tells at the end of a run (the readme tells more).
std::string importHintText(const RunSummary& summary);

// «the readme is DIR/shop_README.md: the README.md there is not from a split and was kept»; empty
// when the readme is the folder's README.md.
std::string keptReadmeText(const RunSummary& summary);

// «each part also holds at most 8.0 MB of SQL (8388608 bytes), …», when the run bound a part's
// SQL besides its file (RunSummary::maxSqlSize); else empty.
std::string sqlBoundText(const RunSummary& summary);

// «the parts need about 5.0 MB, and DIR has 2.9 MB free: the split will likely stop on a full
// disk; free some room or choose another target folder».
std::string lowSpaceText(std::uint64_t needed, std::uint64_t free, const std::string& targetDir);

// What a run that failed or was stopped left: «stopped after 3 parts: the set is incomplete»,
// «stopped after 1 part: the set is incomplete», «no part file was kept: the set is incomplete»;
// of a complete set, «the 3 part files in DIR are whole: the set is complete».
std::string stoppedText(const RunSummary& summary);

// The parts a failed write made the run remove: «shop_2.sql could not be written whole and was
// removed», «shop_2.sql to shop_3.sql were removed: the first could not be written whole, and no
// part may follow a gap»; empty when none was.
std::string removedUnfinishedText(const RunSummary& summary);

// What the target folder holds after a run that failed or was stopped, told after its error, the
// same for the command line and the window: the parts removed as untrusted, the parts removed
// because one could not be written whole, and what the set is then (stoppedText), each a sentence
// without its full stop; none when the run wrote nothing.
std::vector<std::string> afterFailureTexts(const RunSummary& summary);

}  // namespace halvorix::output
