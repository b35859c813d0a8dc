#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "configproduction.h"
#include "core/output/importsteps.h"
#include "core/output/partfile.h"
#include "core/output/readme.h"

namespace halvorix::output {

namespace {

// The first line of every readme a split wrote, this one's and the one before.
constexpr std::string_view readmeTitle = "Split Dump Readme";
constexpr std::string_view earlierReadmeTitle = "Splitted Dump Readme";

// Whether `path` is missing or holds a readme that a split wrote, so that it may be replaced.
bool mayReplace(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[64];
  const ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n <= 0) return false;
  std::string_view first(head, static_cast<std::size_t>(n));
  first = first.substr(0, first.find('\n'));
  return first == readmeTitle || first == earlierReadmeTitle;
}

// The readme's «Importing» section, for the dump's dialect.
std::string mysqlImport(const RunSummary& summary, const std::string& pattern);
std::string postgresqlImport(const RunSummary& summary, const std::string& pattern);

}  // namespace

void removeEarlierReadme(const std::string& targetDir, const std::string& partName) {
  // Only a split's readme that speaks of parts of this name.
  for (const std::string& path :
       {targetDir + "/README.md", targetDir + "/" + partName + "_README.md"}) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !mayReplace(path)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, 1 << 20)), '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n > 0 && text.find(partName + "_") != std::string::npos) (void)::unlink(path.c_str());
  }
}

Result<std::string> writeReadme(const RunSummary& summary, const std::string& maxSize,
                                const std::string& version) {
  std::string path = summary.targetDir + "/README.md";
  if (!mayReplace(path)) path = summary.targetDir + "/" + summary.partName + "_README.md";

  const std::int64_t count = summary.partCount;
  const std::string& sqlFile = summary.dump;
  std::string text = std::string(readmeTitle) + "\n" + std::string(readmeTitle.size(), '=') +
                     "\n\nThese part files were split from " +
                     (sqlFile == "-" ? std::string("standard input") : sqlFile) + " by Halvorix " +
                     version + ". Each part was to stay within a maximum size of " + maxSize;
  if (!maxSize.ends_with(" bytes")) text += " (" + std::to_string(summary.maxPartSize) + " bytes)";
  text += ".\n\n";
  if (summary.gzipParts) {
    text += "The parts are gzip-compressed at level " + std::to_string(summary.gzipLevel) +
            " of 9, and the maximum holds for the compressed files, as an upload counts them.\n\n";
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
  const std::string pattern = summary.partName + "_*" + summary.extension;
  if (summary.toolChosen) {
    text += importStepsText(summary, pattern);
  } else if (summary.postgresql) {
    text += postgresqlImport(summary, pattern);
  } else {
    text += mysqlImport(summary, pattern);
  }
  text +=
      "\nVisit [the homepage](" + std::string(config::homepageURL) + ") for more information.\n";

  output::PartFile file;
  if (auto err = file.create(path, false)) return *err;
  if (auto err = file.write(text)) return *err;
  if (auto err = file.close()) return *err;
  return path;
}

namespace {

std::string mysqlImport(const RunSummary& summary, const std::string& pattern) {
  const std::string import = summary.gzipParts ? "gzip -dc \"$f\" | mariadb YOUR_DATABASE"
                                               : "mariadb YOUR_DATABASE < \"$f\"";
  return "\n## Importing\n\n"
         "Run the part files one after another, in numerical order, each in its own session: every "
         "file begins with the settings and the database its statements need. All numbers have the "
         "same count of digits, so the names sort in that order.\n\n"
         "With the mariadb client, in this directory (leave out YOUR_DATABASE when the dump "
         "selects "
         "its database itself):\n\n"
         "    for f in " +
         pattern + "; do " + import +
         " || break; done\n\n"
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

std::string postgresqlImport(const RunSummary& summary, const std::string& pattern) {
  std::string text =
      "\n## Importing\n\n"
      "Run the part files one after another, in numerical order, each in its own psql session: "
      "every file begins with the settings, the database and the state of the dump's session its "
      "statements need. All numbers have the same count of digits, so the names sort in that "
      "order.\n\n"
      "With psql, in this directory (YOUR_DATABASE: the database to import into; a dump that "
      "connects to its own databases, made with pg_dump -C or pg_dumpall, starts from any, such "
      "as postgres):\n\n" +
      psqlLoopText(summary, pattern, "YOUR_DATABASE", "    ") +
      "\nON_ERROR_STOP stops a part at its first error, and `|| break` the import there.\n";
  if (summary.clusterDump) text += "\n" + clusterNoteText();
  if (summary.needsPsql) {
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

}  // namespace

}  // namespace halvorix::output
