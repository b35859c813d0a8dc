/*
 * Puts a Markdown readme, or a mark that the set is incomplete, beside a run's part files, and
 * takes away those of earlier runs. Before a name is written or removed, lookAtReadme sorts what
 * is there into missing, a split's own, or the user's, and a file of the user's is left as it is.
 * The text is built in memory from the RunSummary, with an import section for the dump's client,
 * and then goes to disk through a PartFile. With an open FileFolder the names are resolved against
 * its descriptor, otherwise as paths under the target directory.
 */
#include <algorithm>
#include <cerrno>
#include <string_view>

#include "configproduction.h"
#include "core/output/importsteps.h"
#include "core/output/nextsteps.h"
#include "core/output/partfile.h"
#include "core/output/readme.h"
#include "core/sql/dialectrules.h"
#include "errors/systemerror.h"
#include "platform/files.h"

namespace halvorix::output {

namespace {

// The first line of every readme a split wrote, this one's and the one before.
constexpr std::string_view readmeTitle = "Split Dump Readme";
// Recognized but not written: a new readme begins with readmeTitle. Without this second title, a
// readme that carries it would count as the user's and would not be replaced.
constexpr std::string_view earlierReadmeTitle = "Splitted Dump Readme";
// The first line of the mark of an incomplete set.
constexpr std::string_view incompleteTitle = "Incomplete Split";

// `name` as the *at system calls take it relative to `folder`'s descriptor, or its path.
std::string inFolder(const FileFolder* folder, const std::string& dir, const std::string& name) {
  // For the folder «out», README.md stays «README.md» when the descriptor is open and becomes
  // «out/README.md» otherwise. descriptorOf tests the same condition, and the two must stay in
  // step: a path that already holds the folder would be looked up inside the folder a second time.
  return folder != nullptr && folder->descriptor() >= 0 ? name : dir + "/" + name;
}

// The descriptor that goes with the name inFolder gives, or platform::noFolder when that name is a
// whole path.
int descriptorOf(const FileFolder* folder) {
  return folder != nullptr && folder->descriptor() >= 0 ? folder->descriptor() : platform::noFolder;
}

// What is at a readme's name.
enum class ReadmeName { Missing, SplitsOwn, Users };

// What `name` (relative to `at`) is, and with SplitsOwn the text of the split's readme there (up to
// 1 MiB). Read without following a link or waiting on a FIFO, and checked on the descriptor it
// was read from: a plain file that begins with a readme's title.
ReadmeName lookAtReadme(int at, const std::string& name, std::string* text = nullptr,
                        std::string_view title = readmeTitle) {
  // A symbolic link at the name makes this open fail, so what it points to is neither read nor
  // taken for a split's file.
  const int fd = platform::openIn(at, name.c_str(), platform::noFollow | platform::dontWait);
  // ENOENT alone means that the name is free. Any other failure, such as a link or a file without
  // read permission, counts as the user's, so that callers keep away from what they could not look
  // at.
  if (fd < 0) return errno == ENOENT ? ReadmeName::Missing : ReadmeName::Users;
  platform::FileStatus st, named;
  std::string head;
  if (platform::statusOf(fd, st) == 0 && st.kind == platform::FileKind::Regular) {
    // A file of 3 MiB is read up to its first 1048576 bytes; the title needs just the first line,
    // and a caller that searches the text sees no more than this.
    head.resize(static_cast<std::size_t>(std::min<std::int64_t>(st.size, 1 << 20)));
    const std::int64_t n = platform::readFrom(fd, head.data(), head.size());
    // A failed or empty read leaves no text, which matches no title, so the file counts as the
    // user's.
    head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  platform::closeFile(fd);
  // Without a line feed, find gives npos and the whole text is the first line. The line must equal
  // the title exactly: a trailing carriage return or an added word makes it the user's. The view
  // points into `head`, so it must not be used after the move below.
  const std::string_view first = std::string_view(head).substr(0, head.find('\n'));
  // Still the file that was read: a file put in its place meanwhile is the user's.
  const bool same = platform::statusIn(at, name.c_str(), named) == 0 && named.sameFileAs(st);
  // The earlier title counts when a readme is looked for, not when incompleteTitle is, so a readme
  // is not taken for a mark.
  const bool titled = first == title || (title == readmeTitle && first == earlierReadmeTitle);
  if (!same || !titled) return ReadmeName::Users;
  // Filled for a split's own file alone; with the other two results the caller's string stays as
  // it was.
  if (text != nullptr) *text = std::move(head);
  return ReadmeName::SplitsOwn;
}

// The readme's «Importing» section, for the dump's dialect.
std::string mysqlImport(const RunSummary& summary, const std::string& pattern);
// Declared ahead of writeReadme, which calls them, and defined in the second unnamed namespace
// below, which is the same namespace within one translation unit.
std::string postgresqlImport(const RunSummary& summary, const std::string& pattern);
std::string sqliteImport(const RunSummary& summary, const std::string& pattern);

}  // namespace

// Tries both names because writeReadme may have used either. A failed removal is not reported.
void removeEarlierReadme(const std::string& targetDir, const std::string& partName,
                         const FileFolder* folder) {
  // Only a split's readme that speaks of parts of this name.
  for (const std::string& name : {std::string("README.md"), partName + "_README.md"}) {
    const std::string at = inFolder(folder, targetDir, name);
    std::string text;
    if (lookAtReadme(descriptorOf(folder), at, &text) == ReadmeName::SplitsOwn &&
        text.find(partName + "_") != std::string::npos) {
      (void)platform::removeIn(descriptorOf(folder), at.c_str());
    }
  }
}

// Returns the path of the readme it wrote. The choice of a name comes before any change on disk,
// so the error for two files of the user's leaves the folder as it was.
Result<std::string> writeReadme(const RunSummary& summary, const std::string& maxSize,
                                const std::string& version, FileFolder* folder) {
  // README.md, or beside a README.md of the user's «<name>_README.md»: each only where it is
  // missing or a split's readme, which this one replaces.
  const std::string& dir = summary.targetDir;
  const int at = descriptorOf(folder);
  std::string name = "README.md";
  ReadmeName there = lookAtReadme(at, inFolder(folder, dir, name));
  // The second name is tried only when README.md is the user's; a missing one or a split's own is
  // used directly.
  if (there == ReadmeName::Users) {
    name = summary.partName + "_README.md";
    there = lookAtReadme(at, inFolder(folder, dir, name));
  }
  if (there == ReadmeName::Users) {
    return Error(Errc::NotWrittenBySplit,
                 dir + "/README.md and " + dir + "/" + name +
                     " were not written by a split and are kept, so the parts got no readme (they "
                     "are whole): move one of the two away and split again to have one");
  }
  // The whole path serves for messages, for the result and for PartFile, which also gets the
  // folder; the removal below takes the name relative to the descriptor when there is one.
  const std::string path = dir + "/" + name;
  // ENOENT is no failure here: the old readme went away between the look and the removal, and the
  // name is free either way.
  if (there == ReadmeName::SplitsOwn &&
      platform::removeIn(at, inFolder(folder, dir, name).c_str()) != 0 && errno != ENOENT) {
    return fileError("write", path);
  }

  const std::int64_t count = summary.partCount;
  const std::string& sqlFile = summary.dump;
  // The title must stay alone on the first line, as lookAtReadme compares that line on the next
  // run. The underline makes it a Markdown heading and follows the title's length, 17 signs.
  std::string text = std::string(readmeTitle) + "\n" + std::string(readmeTitle.size(), '=') +
                     "\n\nThese part files were split from " +
                     (sqlFile == "-" ? std::string("standard input") : sqlFile) + " by Halvorix " +
                     version + ". Each part was to stay within a maximum size of " + maxSize;
  // A maximum given as «2 MiB» becomes «2 MiB (2097152 bytes)»; one that already ends in « bytes»
  // is not repeated.
  if (!maxSize.ends_with(" bytes")) text += " (" + std::to_string(summary.maxPartSize) + " bytes)";
  std::string dialect = dialectText(summary);
  // Capitalizes the phrase to begin a sentence, which requires that dialectText gives a text that
  // is not empty and starts with a «t».
  dialect[0] = 'T';
  text += ". " + dialect + ".\n\n";
  if (summary.gzipParts) {
    text += "The parts are gzip-compressed at level " + std::to_string(summary.gzipLevel) +
            " of 9, and the maximum holds for the compressed files, as an upload counts them.\n\n";
  }
  // An empty text means there is nothing to say; the test also keeps the write to the first
  // character valid.
  if (std::string bound = sqlBoundText(summary); !bound.empty()) {
    bound[0] = 'E';
    text += bound + ".\n\n";
  }
  if (count == 1) {
    text += "The set holds 1 part file, " + summary.firstPart + ".\n";
  } else {
    text += "The set holds " + partFilesText(count) + ", from " + summary.firstPart + " to " +
            summary.lastPart + ".\n";
  }
  if (!summary.oversized.empty()) {
    text += "\nThese parts are larger than the maximum:\n\n";
    for (const OversizedPart& part : summary.oversized) {
      const std::string gzip = gzipHintText(part);
      text += "- " + oversizedText(part, summary.maxPartSize) +
              (gzip.empty() ? ""
                            : "; " + gzip +
                                  ", within the maximum: split with gzip "
                                  "compression to upload it") +
              "\n";
    }
  }
  // For «shop» and «.sql.gz» this is «shop_*.sql.gz». The shell expands it in name order, which is
  // the import order because the numbers have equal digits. With such an extension it matches
  // neither «shop_README.md» nor «shop_INCOMPLETE.txt».
  const std::string pattern = summary.partName + "_*" + summary.extension;
  // A chosen tool gets its own steps in place of the general section for the dialect's client.
  if (summary.toolChosen) {
    text += importStepsText(summary, pattern);
  } else {
    switch (sql::rulesOf(summary.dialect).importClient) {
      case sql::ImportClient::Mariadb:
        text += mysqlImport(summary, pattern);
        break;
      case sql::ImportClient::Psql:
        text += postgresqlImport(summary, pattern);
        break;
      case sql::ImportClient::Sqlite3:
        text += sqliteImport(summary, pattern);
        break;
    }
  }
  text += "\n## If a part fails\n\n" + failedPartText(summary) + "\n";
  text +=
      "\nVisit [the homepage](" + std::string(config::homepageURL) + ") for more information.\n";

  output::PartFile file;
  if (auto err = file.create(path, folder, false)) return *err;
  if (auto err = file.write(text)) return *err;
  // The bytes are written on the file's writer thread, so a failed write may not show before the
  // close. The path is returned only after that.
  if (auto err = file.close()) return *err;
  return path;
}

namespace {

std::string mysqlImport(const RunSummary& summary, const std::string& pattern) {
  // The quotes around $f keep a file name with spaces in one piece.
  const std::string import = summary.gzipParts ? "gzip -dc \"$f\" | mariadb YOUR_DATABASE"
                                               : "mariadb YOUR_DATABASE < \"$f\"";
  // The loop is indented by four spaces, which Markdown shows as code. Exporting MYSQL_PWD lets
  // each client the loop starts find the password without asking again.
  return "\n## Importing\n\n"
         "Run the part files one after another, in numerical order, each in its own session: every "
         "file begins with the settings and the database its statements need. All numbers have the "
         "same count of digits, so the names sort in that order.\n\n"
         "With the mariadb client, in this directory (leave out YOUR_DATABASE when the dump "
         "selects "
         "its database itself); the password is asked once for the whole set, and MYSQL_PWD "
         "holds it for this shell only (add -u USER to the client for another user):\n\n"
         "    read -rsp 'Password: ' MYSQL_PWD && export MYSQL_PWD && echo\n"
         "    for f in " +
         pattern + "; do " + import +
         " || break; done\n"
         "    unset MYSQL_PWD\n\n"
         "### phpMyAdmin\n\n"
         "Upload the part files one by one, in numerical order, on the Import tab: from the "
         "server's home page, with no database selected, when the dump selects its database itself "
         "(it holds USE statements), otherwise from the page of the database to import into. "
         "Untick "
         "\"Enable foreign key checks\" for every upload: phpMyAdmin runs a part of fewer than "
         "about "
         "50 statements one statement at a time and switches the checks on again before each one, "
         "which undoes the part's own SET FOREIGN_KEY_CHECKS=0, so rows that come before the rows "
         "they refer to are refused (#1452).\n\n"
         "### Adminer\n\n"
         "Upload the part files one by one, in numerical order, with Import, from the same page as "
         "for phpMyAdmin (no database selected when the dump selects its own). Keep \"Stop on "
         "error\" ticked, so that a part that fails is not taken for done.\n\n"
         "Both tools take gzip-compressed parts (.sql.gz) as they are and count their compressed "
         "size against the upload limit: when the limit is smaller than the plain parts, split "
         "with "
         "gzip compression.\n";
}

// Built in pieces, as the closing notes depend on whether the dump covers a cluster and whether
// its parts need psql itself.
std::string postgresqlImport(const RunSummary& summary, const std::string& pattern) {
  std::string text =
      "\n## Importing\n\n"
      "Run the part files one after another, in numerical order, each in its own psql session: "
      "every file begins with the settings, the database and the state of the dump's session its "
      "statements need. All numbers have the same count of digits, so the names sort in that "
      "order.\n\n"
      "With psql, in this directory (YOUR_DATABASE: the database to import into; a dump that "
      "connects to its own databases, made with pg_dump -C or pg_dumpall, starts from any, such "
      "as postgres); the password is asked once for the whole set, and PGPASSWORD holds it for "
      "this shell only:\n\n"
      "    read -rsp 'Password: ' PGPASSWORD && export PGPASSWORD && echo\n" +
      psqlLoopText(summary, pattern, "YOUR_DATABASE", "    ") + "    unset PGPASSWORD\n" +
      "\nON_ERROR_STOP stops a part at its first error, and `|| break` the import there.\n";
  if (summary.clusterDump) text += "\n" + clusterNoteText();
  if (summary.needsClient) {
    text +=
        "\nThe parts hold what only psql runs: its own commands (such as \\connect and "
        "\\restrict) or the data of COPY … FROM stdin. Import them with psql, not with a web "
        "tool or a query tool.\n";
  } else {
    text +=
        "\nThe parts are plain SQL: a web tool that runs SQL files can also import them, one by "
        "one, in numerical order.\n";
  }
  return text;
}

std::string sqliteImport(const RunSummary& summary, const std::string& pattern) {
  // Without -bail the shell would go on after an error in its input; with it, it exits with a
  // failure, which `|| break` needs to end the loop.
  const std::string sqlite3 = "sqlite3 -bail YOUR_DATABASE.db";
  const std::string import =
      summary.gzipParts ? "gzip -dc \"$f\" | " + sqlite3 : sqlite3 + " < \"$f\"";
  return "\n## Importing\n\n"
         "Run the part files one after another, in numerical order, each in its own sqlite3 "
         "process, into the same database file: every file begins with the settings and the "
         "transaction its statements need. All numbers have the same count of digits, so the "
         "names sort in that order.\n\n"
         "With the sqlite3 shell, in this directory (YOUR_DATABASE.db: the database file to "
         "import into):\n\n"
         "    for f in " +
         pattern + "; do " + import +
         " || break; done\n\n"
         "-bail stops a part at its first error, and `|| break` the import there.\n";
}

}  // namespace

// The writer and the remover both take the name from here, so that a later run finds the mark:
// «shop» gives «shop_INCOMPLETE.txt».
std::string incompleteMarkName(const std::string& partName) { return partName + "_INCOMPLETE.txt"; }

// Gives no error when the user's own file has the name, so success does not prove that a mark was
// written.
MaybeError writeIncompleteMark(const RunSummary& summary, FileFolder* folder) {
  const std::string name = incompleteMarkName(summary.partName);
  const std::string at = inFolder(folder, summary.targetDir, name);
  const ReadmeName there = lookAtReadme(descriptorOf(folder), at, nullptr, incompleteTitle);
  if (there == ReadmeName::Users) return std::nullopt;  // the user's file, kept
  if (there == ReadmeName::SplitsOwn) (void)platform::removeIn(descriptorOf(folder), at.c_str());
  const std::string dump = summary.dump == "-" ? std::string("the dump") : summary.dump;
  // With one part the first name stands alone; a range would name the same file twice.
  const std::string parts =
      summary.partCount == 1 ? summary.firstPart : summary.firstPart + " to " + summary.lastPart;
  // Begins with incompleteTitle on a line of its own, by which a later run knows the mark as a
  // split's. The underline is a fixed literal and does not follow the title's length.
  const std::string text =
      std::string(incompleteTitle) + "\n================\n\n" +
      "This folder holds an incomplete set of part files: " + dump + " was not split whole (" +
      stoppedText(summary) + "). The " +
      (summary.partCount == 1 ? "part here, " + parts + ", is" : "parts here, " + parts + ", are") +
      " each whole and import in numerical order, but they do not rebuild all of the dump.\n\n"
      "Split the dump again into this folder to make the set whole (this file then goes), or "
      "remove the part files.\n";
  output::PartFile file;
  if (auto err = file.create(summary.targetDir + "/" + name, folder, false)) return err;
  if (auto err = file.write(text)) return err;
  return file.close();
}

void removeIncompleteMark(const std::string& targetDir, const std::string& partName,
                          const FileFolder* folder) {
  const std::string at = inFolder(folder, targetDir, incompleteMarkName(partName));
  // The text is not searched for the part name, as it is for README.md, because the mark's file
  // name already holds it. A missing mark is simply passed over.
  if (lookAtReadme(descriptorOf(folder), at, nullptr, incompleteTitle) == ReadmeName::SplitsOwn) {
    (void)platform::removeIn(descriptorOf(folder), at.c_str());
  }
}

}  // namespace halvorix::output
