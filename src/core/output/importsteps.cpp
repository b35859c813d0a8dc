/*
 * Builds the import section of a readme as Markdown text from a RunSummary, reading no file and
 * keeping no state. importStepsText chooses first by the import tool: the web tools and the query
 * tool have builders of their own, while the client goes by the dialect, to the psql steps or the
 * mysql ones. Each section opens with a newline and its heading and ends with a newline, so it can
 * be appended as it is.
 */
#include "core/output/importsteps.h"

#include "core/sql/dialectrules.h"

namespace halvorix::output {

namespace {

// Whether the dump's client is psql.
bool forPsql(const RunSummary& summary) {
  return sql::rulesOf(summary.dialect).importClient == sql::ImportClient::Psql;
}

// What the dump's dialect says of the chosen tool.
sql::ToolImport toolImport(const RunSummary& summary) {
  const sql::ToolImport* t = sql::toolImportOf(sql::rulesOf(summary.dialect), summary.importTool);
  // Without an entry in the dialect the result names just the tool; its empty `target` then sends
  // webSteps to the mysql wording.
  return t ? *t : sql::ToolImport{summary.importTool};
}

// Where the parts are imported into, for the mysql client and the web tools.
std::string mysqlTarget(const RunSummary& summary) {
  return summary.selectsDatabase
             ? "The dump selects or creates its database itself: import with no database "
               "selected."
             : "The dump names no database: create an empty one (or pick the one to fill) and "
               "import into it.";
}

// Gives an empty string when nothing is sourced, so mysqlSteps appends it without a test. The
// client looks for a relative `source` path in the folder it runs in, hence the advice to run the
// loop beside the files.
std::string sourcedFilesText(const RunSummary& summary) {
  if (summary.sourcedFiles.empty()) return {};
  std::string names;
  for (const std::string& f : summary.sourcedFiles) names += (names.empty() ? "" : ", ") + f;
  return "\nThe dump loads further files with the client's `source`: " + names +
         ". Put them beside the part files and run the loop in that folder.\n";
}

// `pattern` goes into the loop unquoted for the shell to expand. The shell sorts by name, which is
// numerical order only while the part numbers have one width: shop_10.sql sorts before shop_2.sql.
std::string mysqlSteps(const RunSummary& summary, const std::string& pattern) {
  // `$db` stays unquoted so that an empty value vanishes from the command instead of reaching the
  // client as an empty argument, which a dump that selects its own database relies on. In the gzip
  // form the pipe's status is that of mariadb, its last command, and `|| break` tests it.
  const std::string import =
      summary.gzipParts ? "gzip -dc \"$f\" | mariadb $db" : "mariadb $db < \"$f\"";
  return "\n## Importing with the mariadb or mysql client\n\n"
         "1. " +
         mysqlTarget(summary) +
         "\n2. In this folder, run the parts in numerical order, each in its own session; the "
         "password is asked once for the whole set (MYSQL_PWD holds it for this shell only):\n\n"
         "       db=YOUR_DATABASE   # empty when the dump selects its own\n"
         "       read -rsp 'Password: ' MYSQL_PWD && export MYSQL_PWD && echo\n"
         "       for f in " +
         pattern + "; do " + import +
         " || break; done\n"
         "       unset MYSQL_PWD\n\n"
         "3. The loop stops at the first part that fails: fix what it names and go on from that "
         "part.\n" +
         sourcedFilesText(summary);
}

std::string webSteps(const RunSummary& summary) {
  const bool phpMyAdmin = summary.importTool == sql::ImportTool::PhpMyAdmin;
  std::string tool;
  for (const sql::ImportToolName& n : sql::importToolNames()) {
    if (n.tool == summary.importTool) tool = n.label;
  }
  std::string text = "\n## Importing with " + tool + "\n\n1. ";
  // A target from the dialect replaces the whole first step; the mysql wording, with the page to
  // start from, serves when there is none.
  if (const sql::ToolImport t = toolImport(summary); !t.target.empty()) {
    text += t.target;
  } else {
    text += mysqlTarget(summary) + (summary.selectsDatabase ? " Start from the server's home page."
                                                            : " Open that database's page.");
  }
  text += "\n2. Open Import and choose the first part file, " + summary.firstPart + ".";
  if (phpMyAdmin) {
    text +=
        " Untick \"Enable foreign key checks\" (phpMyAdmin runs a part of few statements one "
        "at a time and switches the checks on again before each, undoing the part's own "
        "SET FOREIGN_KEY_CHECKS=0), keep the format SQL, and press Import.";
  } else {
    text +=
        " Keep \"Stop on error\" ticked, so that a part that fails is not taken for done, and "
        "press Execute.";
  }
  text +=
      "\n3. Wait for its end, then import the next part the same way, in numerical order, up "
      "to " +
      summary.lastPart + ".\n";
  if (summary.gzipParts) {
    text += "\n" + tool + " takes the gzip-compressed parts as they are.\n";
  }
  return text;
}

std::string queryToolSteps(const RunSummary& summary) {
  const sql::ToolImport t = toolImport(summary);
  return "\n## Importing with a query tool\n\n" + std::string(t.about) + "\n\n1. " +
         std::string(t.target) + "\n2. Open the first part file, " + summary.firstPart +
         ", and run it whole (in pgAdmin: Execute script, F5).\n"
         "3. When it has run without an error, run the next part the same way, in numerical "
         "order, up to " +
         summary.lastPart + ".\n";
}

}  // namespace

std::string psqlLoopText(const RunSummary& summary, const std::string& pattern,
                         const std::string& database, const std::string& indent) {
  // -X keeps the user's psqlrc out of the import. ON_ERROR_STOP makes psql leave a script at its
  // first error with a non-zero status; without it psql would go on past a failed statement, and
  // `|| break` would not notice.
  const std::string psql = "psql -X -v ON_ERROR_STOP=1 -d " + database;
  const std::string run = summary.gzipParts ? "gzip -dc \"$f\" | " + psql : psql + " -f \"$f\"";
  if (!summary.clusterDump) {
    return indent + "for f in " + pattern + "; do " + run + " || break; done\n";
  }
  // pg_dumpall's first statements recreate every role, the one the import connects as too.
  const std::string first = summary.gzipParts ? "gzip -dc \"$f\" | psql -X -d " + database
                                              : "psql -X -d " + database + " -f \"$f\"";
  // The shell compares `$f` with the first part's name, so `pattern` has to expand to that same
  // spelling; otherwise the first part too would run with ON_ERROR_STOP and stop at a role that
  // exists. That part has no `|| break` either, so the loop goes on after it whatever its status.
  return indent + "for f in " + pattern + "; do\n" + indent +
         "  if [ \"$f\" = " + summary.firstPart + " ]; then " + first + "; else " + run +
         " || break; fi\n" + indent + "done\n";
}

std::string clusterNoteText() {
  return "The first part runs without ON_ERROR_STOP: pg_dumpall's set begins by creating every "
         "role, the one you connect as too, which exists already (\"role … already exists\"), an "
         "error pg_dumpall's manual expects. Read that part's output for any other error.\n";
}

std::string importStepsText(const RunSummary& summary, const std::string& pattern) {
  switch (summary.importTool) {
    // The client is one value for all dialects, so the choice between psql and mysql is left to
    // forPsql after the switch.
    case sql::ImportTool::Client:
      break;
    case sql::ImportTool::PhpMyAdmin:
    case sql::ImportTool::Adminer:
      return webSteps(summary);
    case sql::ImportTool::QueryTool:
      return queryToolSteps(summary);
  }
  if (!forPsql(summary)) return mysqlSteps(summary, pattern);
  std::string text =
      "\n## Importing with psql\n\n1. " +
      std::string(summary.selectsDatabase
                      ? "The dump creates or connects to its databases itself: start from any "
                        "database, such as postgres (DATABASE below)."
                      : "Create an empty database to import into (DATABASE below).") +
      "\n2. In this folder, run the parts in numerical order, each in its own session; the "
      "password is asked once for the whole set (PGPASSWORD holds it for this shell only):\n\n"
      "       read -rsp 'Password: ' PGPASSWORD && export PGPASSWORD && echo\n" +
      psqlLoopText(summary, pattern, "DATABASE", "       ") +
      "       unset PGPASSWORD\n\n"
      "3. ON_ERROR_STOP stops a part at its first error, and the loop there: fix what it names "
      "and go on from that part.\n";
  if (summary.clusterDump) text += "\n" + clusterNoteText();
  return text;
}

}  // namespace halvorix::output
