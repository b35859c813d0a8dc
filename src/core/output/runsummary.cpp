/*
 * Turns the figures of a run into the sentences the user reads. The functions only build strings
 * from what they are given and change no state, so the summary must be filled in before they are
 * called. Several return an empty string when there is nothing to tell, and afterFailureTexts
 * relies on that to leave a sentence out. partFilesText and sizeText supply the counts and sizes
 * inside the longer texts. Apart from the import hints, the texts end without a full stop.
 */
#include "core/output/runsummary.h"

#include "core/output/partfilenames.h"
#include "core/sql/dialectrules.h"

namespace halvorix::output {

std::string partFilesText(std::int64_t count) {
  return std::to_string(count) + (count == 1 ? " part file" : " part files");
}

std::string sizeText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  const bool mega = bytes >= (1 << 20);
  const int shift = mega ? 20 : 10;
  // Works in tenths of the unit, in integers; half a unit added before the shift rounds to the
  // nearest tenth. 1600 bytes give (16000 + 512) >> 10 = 16, so «1.6 KB», where plain truncation
  // would give 1.5.
  const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + (mega ? " MB" : " KB");
}

std::string removedEarlierText(std::int64_t count, const std::string& targetDir) {
  return "removed " + partFilesText(count) + " of an earlier run from " + targetDir;
}

// «before that» points back to the error told just before, so this text reads right only after
// one. A count of 1 drops the number and turns the verb and pronoun singular.
std::string removedUntrustedText(std::int64_t count, const std::string& targetDir) {
  return std::string(count == 1 ? "the part file" : "the " + partFilesText(count)) +
         " written before that " + (count == 1 ? "was" : "were") + " removed from " + targetDir +
         ": none of " + (count == 1 ? "it" : "them") + " can be trusted";
}

std::string oversizedText(const OversizedPart& part, std::uint64_t maxPartSize,
                          const std::string& folder) {
  // A set sqlSize takes precedence over the reasons below: the part is then measured against its
  // own sqlBound, and maxPartSize plays no role, as the file itself may be within it.
  if (part.sqlSize) {
    return (folder.empty() ? part.fileName : folder + "/" + part.fileName) + " holds " +
           std::to_string(*part.sqlSize) + " bytes of SQL, more than the " +
           std::to_string(part.sqlBound) +
           " that a part may hold for the tool: a single statement or row, with the statements "
           "that must precede it in every part, is larger than that";
  }
  // Here the file is what is too large. The clause is tested before notRows, so a part with both
  // flags set is explained by the clause alone.
  return (folder.empty() ? part.fileName : folder + "/" + part.fileName) + " holds " +
         std::to_string(part.size) + " bytes, more than the maximum of " +
         std::to_string(maxPartSize) + ": " +
         (part.becauseOfClause ? "the ON DUPLICATE KEY UPDATE clause appended to it is longer "
                                 "than the room kept for it"
          : part.notRows       ? "an INSERT statement in it whose values do not read as rows (a "
                                 "quote left open, say) stays whole, as the dump has it, and the "
                                 "server rejects it as it rejects the dump's"
                               : "a single statement or row, with the statements that must "
                                 "precede it in every part, is larger than that");
}

std::string gzipHintText(const OversizedPart& part) {
  return part.gzipSize ? "this part compresses to " + sizeText(*part.gzipSize) : std::string();
}

std::string sqlBoundText(const RunSummary& summary) {
  if (summary.maxSqlSize == 0) return {};
  // The exact count stands beside the rounded one because sizeText keeps a single decimal: 8400000
  // bytes would read as «8.0 MB» just as 8388608 do.
  return "each part also holds at most " + sizeText(summary.maxSqlSize) + " of SQL (" +
         std::to_string(summary.maxSqlSize) +
         " bytes), so that a web tool that takes a part's whole text in memory can hold it";
}

std::string keptReadmeText(const RunSummary& summary) {
  // The paths are compared as text, so readmePath must be spelled exactly as targetDir plus
  // «/README.md» to count as the folder's own readme.
  if (summary.readmePath.empty() || summary.readmePath == summary.targetDir + "/README.md")
    return {};
  return "the readme is " + summary.readmePath +
         ": the README.md there is not from a split and was kept";
}

// Does not compare the two sizes; the caller decides whether space is short before asking for the
// sentence.
std::string lowSpaceText(std::uint64_t needed, std::uint64_t free, const std::string& targetDir) {
  return "the parts need about " + sizeText(needed) + ", and " + targetDir + " has " +
         sizeText(free) +
         " free: the split will likely stop on a full disk; free some room or choose another "
         "target folder";
}

std::string stoppedText(const RunSummary& summary) {
  const std::int64_t n = summary.partCount;
  // Tested before the count, since a run can fail after its last part was written; its set must
  // not be called incomplete.
  if (summary.complete) {
    return "the " + (n == 1 ? std::string("part file") : partFilesText(n)) + " in " +
           summary.targetDir + (n == 1 ? " is" : " are") + " whole: the set is complete";
  }
  if (n == 0) return "no part file was kept: the set is incomplete";
  return "stopped after " + std::to_string(n) + (n == 1 ? " part" : " parts") +
         ": the set is incomplete";
}

std::string removedUnfinishedText(const RunSummary& summary) {
  // The first name alone tells whether parts were removed, so the last must be set along with it;
  // for a single removed part both hold the same name.
  if (summary.firstRemovedPart.empty()) return {};
  if (summary.firstRemovedPart == summary.lastRemovedPart) {
    return summary.firstRemovedPart + " could not be written whole and was removed";
  }
  return summary.firstRemovedPart + " to " + summary.lastRemovedPart +
         " were removed: the first could not be written whole, and no part may follow a gap";
}

// The order matters: the untrusted parts come first, as their text refers to the error before it,
// and the state of the set closes the list.
std::vector<std::string> afterFailureTexts(const RunSummary& summary) {
  std::vector<std::string> texts;
  if (summary.removedUntrustedParts > 0) {
    texts.push_back(removedUntrustedText(summary.removedUntrustedParts, summary.targetDir));
  }
  std::string removed = removedUnfinishedText(summary);
  // Worked out before `removed` is moved from. With no part kept but one removed, the list still
  // ends with «no part file was kept»; with neither, stoppedText is left out.
  const bool left = summary.partCount > 0 || !removed.empty();
  if (!removed.empty()) texts.push_back(std::move(removed));
  if (left) texts.push_back(stoppedText(summary));
  return texts;
}

// `origin` is the part that sets up the session state, `first` to `last` the parts that need it.
// With origin 0, first 1 and last 3 it names shop_0.sql, then «shop_1.sql to shop_3.sql»; when
// first equals last, one name and a singular verb.
std::string sessionWarningText(const split::SessionWarning& w, const PartFileNames& names) {
  auto base = [&](std::int64_t n) { return names.baseFileName(n); };
  const bool one = w.first == w.last;
  const std::string files = one ? base(w.first) : base(w.first) + " to " + base(w.last);
  std::string text = base(w.origin);
  switch (w.kind) {
    case split::SessionWarning::Kind::SetFromQuery:
      text += " sets " + w.name + " from a query; " + files + (one ? " runs" : " run") +
              " it again against the data as it stands then";
      break;
    case split::SessionWarning::Kind::TemporaryTable:
      text += " creates the temporary table " + w.name + "; " + files + (one ? " uses" : " use") +
              " it, but a new session does not have it";
      break;
    case split::SessionWarning::Kind::PreparedStatement:
      text += " prepares the statement " + w.name + "; " + files +
              (one ? " executes" : " execute") + " it, but a new session does not have it";
      break;
  }
  return text;
}

std::string dialectText(const RunSummary& summary) {
  return "the dump was read as " + std::string(sql::rulesOf(summary.dialect).name) +
         (summary.dialectAsked ? ", as asked" : ", as its beginning shows");
}

std::string importHintText(const RunSummary& summary) {
  // Chosen by the import client rather than the dialect, so dialects that share a client share a
  // hint. needsClient changes only the psql text.
  switch (sql::rulesOf(summary.dialect).importClient) {
    case sql::ImportClient::Mariadb:
      // The web tools' own defaults are what most often stops an import part by part.
      return "Import the parts in numerical order, each on its own: from the server's page, with "
             "no database selected, when the dump selects its own; in phpMyAdmin untick \"Enable "
             "foreign key checks\". Both phpMyAdmin and Adminer take .sql.gz parts. The readme "
             "tells more.";
    case sql::ImportClient::Psql:
      return summary.needsClient
                 ? "Import the parts with psql, in numerical order, each in its own session: they "
                   "hold psql's own commands or COPY data, which web tools cannot run. The readme "
                   "gives the command."
                 : "Import the parts in numerical order, each in its own session. The readme "
                   "gives the psql command.";
    case sql::ImportClient::Sqlite3:
      return "Import the parts with sqlite3, in numerical order, each in its own process, into "
             "the same database file. The readme gives the command.";
  }
  return {};
}

}  // namespace halvorix::output
