#include "core/sql/dialectrules.h"

namespace halvorix::sql {

namespace {

// The commands of the mysql client (and mariadb's, which has the same).
constexpr ClientCommand mysqlClientCommands[] = {
    {"?", '?', true, QueryPartType::Statement},
    {"clear", 'c', false, QueryPartType::Statement},
    {"connect", 'r', true, QueryPartType::Statement},
    {"edit", 'e', false, QueryPartType::Statement},
    {"ego", 'G', false, QueryPartType::Statement},
    {"exit", 'q', false, QueryPartType::Statement},
    {"go", 'g', false, QueryPartType::Statement},
    {"help", 'h', true, QueryPartType::Statement},
    {"nopager", 'n', false, QueryPartType::Statement},
    {"notee", 't', false, QueryPartType::Statement},
    {"nowarning", 'w', false, QueryPartType::Statement},
    {"pager", 'P', true, QueryPartType::Statement},
    {"print", 'p', false, QueryPartType::Statement},
    {"prompt", 'R', true, QueryPartType::Statement},
    {"quit", 'q', false, QueryPartType::Statement},
    {"rehash", '#', false, QueryPartType::Statement},
    {"source", '.', true, QueryPartType::Statement},
    {"status", 's', false, QueryPartType::Statement},
    {"system", '!', true, QueryPartType::Statement},
    {"tee", 'T', true, QueryPartType::Statement},
    {"use", 'u', true, QueryPartType::Use},
    {"warnings", 'W', false, QueryPartType::Statement},
    {"charset", 'C', true, QueryPartType::Set},
};

// A MySQL dump's routines need the client's DELIMITER lines, which phpMyAdmin and Adminer read,
// but a tool that sends the text as it stands does not: no query tool.
constexpr ToolImport mysqlTools[] = {
    {ImportTool::Client},
    {ImportTool::PhpMyAdmin},
    {ImportTool::Adminer},
};

constexpr DialectRules mysqlRules{
    .dialect = Dialect::MySQL,
    .name = "MySQL/MariaDB",
    .optionName = "mysql",
    .dumpName = "a MySQL or MariaDB dump",
    .lexicon =
        {
            .textQuotes = "'\"",
            .nameQuotes = "`",
            .backslashEscapes = true,
            .hashComments = true,
            .executableComments = true,
            .delimiterCommand = true,
            .clientCommands = mysqlClientCommands,
        },
    .followsSqlMode = true,
    .selectSetsVariables = true,
    .triggerBodies = false,
    .implicitCommits = true,
    .tools = mysqlTools,
};

constexpr std::string_view queryToolTarget =
    "Connect to the database to import into: create an empty one first.";

constexpr ToolImport sqliteTools[] = {
    {ImportTool::Client},
    {ImportTool::Adminer},
    {.tool = ImportTool::QueryTool,
     .target = queryToolTarget,
     .about = "The parts are plain SQL, each to be sent whole as one query."},
};

// sqlite3's .dump. Its comments, quotes and DELIMITER lines are read as MySQL's are, so that a
// dump holding them splits as it always has; only the backslash and the client's commands differ.
constexpr DialectRules sqliteRules{
    .dialect = Dialect::SQLite,
    .name = "SQLite",
    .optionName = "sqlite",
    .dumpName = "a SQLite dump",
    .lexicon =
        {
            .textQuotes = "'\"",
            .nameQuotes = "`",
            .backslashEscapes = false,
            .hashComments = true,
            .executableComments = true,
            .delimiterCommand = true,
            .clientCommands = {},
        },
    .followsSqlMode = false,
    .selectSetsVariables = false,
    .triggerBodies = true,
    // sqlite3 knows no START TRANSACTION.
    .beginText = "BEGIN TRANSACTION;\n",
    .importClient = ImportClient::Sqlite3,
    .tools = sqliteTools,
};

// pg_dump's and pg_dumpall's plain output, as psql reads it: '…' with '' doubled and backslashes
// plain while standard_conforming_strings is on (the default), "…" names, «--» and nesting «/* */»
// comments, dollar quotes, psql's backslash commands; no «#» comments, no DELIMITER, no versioned
// comments.
// psql's commands that the split follows; any other is written where it stands.
constexpr ClientCommand psqlBackslashCommands[] = {
    {"\\connect", 0, true, QueryPartType::Connect},  // a new session, in another database
    {"\\c", 0, true, QueryPartType::Connect},
    {"\\restrict", 0, true, QueryPartType::Restrict},  // commands other than \unrestrict refused
    {"\\unrestrict", 0, true, QueryPartType::Unrestrict},
    {"\\encoding", 0, true, QueryPartType::Encoding},  // the client's encoding
};

// Adminer and the query tools get parts without psql (Parser::setWithoutClient).
constexpr ToolImport postgresqlTools[] = {
    {ImportTool::Client},
    {.tool = ImportTool::Adminer,
     .target = "Log in to the server (for Adminer: System «PostgreSQL») and open the database to "
               "import into: create an empty one first."},
    {.tool = ImportTool::QueryTool,
     .target = queryToolTarget,
     .about = "The parts are plain SQL, each to be sent whole as one query (pgAdmin's Query Tool, "
              "the SQL editor of a hosted PostgreSQL service): COPY data is written as INSERT "
              "statements, psql's \\restrict and \\unrestrict are left out (they exist for psql "
              "only), and large objects are written with lo_put."},
};

constexpr DialectRules postgresqlRules{
    .dialect = Dialect::PostgreSQL,
    .name = "PostgreSQL",
    .optionName = "postgresql",
    .dumpName = "a PostgreSQL dump",
    .lexicon =
        {
            .textQuotes = "'",
            .nameQuotes = "\"",
            .backslashEscapes = false,
            .hashComments = false,
            .executableComments = false,
            .delimiterCommand = false,
            .clientCommands = {},
            .dashCommentsNeedBlank = false,
            .nestedComments = true,
            .dollarQuotes = true,
            .escapeStrings = true,
            .backslashCommands = psqlBackslashCommands,
        },
    .followsSqlMode = false,
    .selectSetsVariables = false,
    .triggerBodies = false,
    .psqlStatements = true,
    .beginText = "BEGIN;\n",
    // Its only finishing clause, pg_dump's «ON CONFLICT DO NOTHING», is short: its parts are not
    // to lose a kilobyte each.
    .clauseReserve = 128,
    .partsEndWithLineFeed = true,
    .settingsByName = true,
    .authorizationBlocks = true,
    .largeObjects = true,
    .importClient = ImportClient::Psql,
    .tools = postgresqlTools,
};

}  // namespace

const Lexicon mysqlLexicon = mysqlRules.lexicon;

const DialectRules& rulesOf(Dialect dialect) noexcept {
  switch (dialect) {
    case Dialect::MySQL:
      break;
    case Dialect::SQLite:
      return sqliteRules;
    case Dialect::PostgreSQL:
      return postgresqlRules;
  }
  return mysqlRules;
}

const ToolImport* toolImportOf(const DialectRules& rules, ImportTool tool) noexcept {
  for (const ToolImport& t : rules.tools) {
    if (t.tool == tool) return &t;
  }
  return nullptr;
}

const DialectRules* rulesNamed(std::string_view name) noexcept {
  for (const DialectRules* rules : {&mysqlRules, &sqliteRules, &postgresqlRules}) {
    if (rules->optionName == name) return rules;
  }
  return nullptr;
}

}  // namespace halvorix::sql
