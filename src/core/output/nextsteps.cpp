/*
 * Turns a RunSummary into a short list of plain sentences on importing a finished set. nextSteps
 * chooses by the dialect's import client, not by the tool the user picked, and puts any advice on
 * the database before the import itself, then what to do after a failure and a pointer to the
 * readme. failedPartText makes the same choice on its own, so it can be used without the list.
 */
#include "core/output/nextsteps.h"

#include "core/sql/dialectrules.h"

namespace halvorix::output {

std::string failedPartText(const RunSummary& summary) {
  const char* again =
      "If a part fails, fix what its error names and import that same part again, then go on "
      "with the next one; the parts before it stay imported.";
  switch (sql::rulesOf(summary.dialect).importClient) {
    case sql::ImportClient::Mariadb:
      // If an INSERT of 1000 rows is cut into 600 and 400 and the second part fails, the 600 are
      // already in; running the earlier part again would insert them twice or fail on their keys.
      return std::string(again) +
             " A multi-row INSERT cut between two parts is two statements now: the rows of "
             "the earlier part stay when a row of the later one fails, so run the failed part "
             "alone, not the earlier one again (its rows would be duplicates).";
    case sql::ImportClient::Psql:
    case sql::ImportClient::Sqlite3:
      return std::string(again) +
             " Rows cut between two parts are two statements now: the rows of the earlier part "
             "stay when the later one fails, so run the failed part alone, not the earlier one "
             "again.";
  }
  // Reached only by a value outside the three cases; the general advice still holds for it.
  return again;
}

std::vector<std::string> nextSteps(const RunSummary& summary) {
  std::vector<std::string> steps;
  // With one part the first and last names are the same file, so it is named once instead of as a
  // range.
  const std::string range = summary.partCount == 1
                                ? "the part file, " + summary.firstPart
                                : "the " + partFilesText(summary.partCount) + ", from " +
                                      summary.firstPart + " to " + summary.lastPart;
  switch (sql::rulesOf(summary.dialect).importClient) {
    case sql::ImportClient::Mariadb:
      steps.push_back(summary.selectsDatabase
                          ? "The dump creates or selects its own database: import with no "
                            "database selected."
                          : "The dump names no database: create an empty one, or pick the one "
                            "to fill, and import into it.");
      steps.push_back("Import " + range +
                      ", in numerical order, each on its own: with the mariadb or mysql "
                      "client, or on the Import page of phpMyAdmin or Adminer.");
      steps.push_back(
          "In phpMyAdmin, untick \"Enable foreign key checks\" for every part; in Adminer, keep "
          "\"Stop on error\" ticked.");
      break;
    case sql::ImportClient::Psql:
      steps.push_back(summary.selectsDatabase
                          ? "The dump connects to or creates its own database: start psql in "
                            "any database, such as postgres."
                          : "Create an empty database to import into.");
      steps.push_back("Import " + range + ", in numerical order, each in its own " +
                      (summary.needsClient ? std::string("psql session: they hold what only "
                                                         "psql runs.")
                                           : std::string("session, with psql or a tool that "
                                                         "runs SQL files.")));
      break;
    // No step tells the user to create a database, since sqlite3 makes the file itself when it is
    // missing.
    case sql::ImportClient::Sqlite3:
      steps.push_back("Import " + range +
                      ", in numerical order, each in its own sqlite3 process, into the same "
                      "database file.");
      break;
  }
  // The last two steps follow for each client, which makes five in all for MariaDB, four for psql
  // and three for sqlite3.
  steps.push_back(failedPartText(summary));
  steps.push_back("The readme in the folder has the commands for each tool.");
  return steps;
}

}  // namespace halvorix::output
