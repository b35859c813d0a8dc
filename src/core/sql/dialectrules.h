#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/sql/dialect.h"
#include "core/sql/importtool.h"
#include "core/sql/querypart.h"
#include "core/sql/text.h"

namespace halvorix::sql {

// A command of a dump's client that is no SQL (the mysql client's «use db», «\u db»): its name,
// the letter of its short form, whether it takes an argument, and what the split makes of it.
struct ClientCommand {
  std::string_view name;
  char letter;
  bool takesArgument;
  QueryPartType type;  // QueryPartType::Statement: written where it stands, and not repeated
};

// How a dialect's text cuts into tokens: the one place the scanner learns it from. The scanner
// turns it into its table of byte classes once, when it is given, so a rule costs the hot loop
// nothing.
struct Lexicon {
  std::string_view textQuotes;  // bytes that open a quoted text: a String token
  std::string_view nameQuotes;  // bytes that open a quoted name: a Word, no escapes inside
  bool backslashEscapes;        // inside a quoted text a backslash escapes the byte after it
  bool hashComments;            // «#» opens a line comment («--» and a blank always does)
  // «/*!40101 …*/», «/*M!100101 …*/» and «/*+ …*/» carry statements: they are no comments.
  bool executableComments;
  bool delimiterCommand;                          // a DELIMITER line sets the statement terminator
  std::span<const ClientCommand> clientCommands;  // lines the client reads as its own
  // PostgreSQL's forms (psql's lexer):
  bool dashCommentsNeedBlank = true;  // «--» opens a comment only before a blank (MySQL)
  bool nestedComments = false;        // «/* /* */ */» is one comment
  // «$tag$ … $tag$» quotes a text, where «$» does not stand inside a word: «x$y$» and «$1» open
  // nothing.
  bool dollarQuotes = false;
  // «E'…'» (E beginning a token) is a quoted text where a backslash escapes, whatever
  // `backslashEscapes` says of the others.
  bool escapeStrings = false;
  // A backslash that begins a statement opens a command of psql, which runs to the line's end:
  // one of `backslashCommands` is what the split makes of it, any other a Statement.
  std::span<const ClientCommand> backslashCommands = {};

  // Its comments, as the readers of a statement's words skip them.
  constexpr CommentRules comments() const noexcept {
    return {hashComments, dashCommentsNeedBlank, nestedComments, executableComments};
  }
};

// The client that imports a dialect's parts, as the readme and the window name it.
enum class ImportClient : std::uint8_t {
  Mariadb,  // the mariadb (mysql) client, or a web tool: phpMyAdmin, Adminer
  Psql,     // psql, one session per part
  Sqlite3,  // the sqlite3 shell, into one database file
};

// How one tool imports a dialect's parts, in the texts that the readme's steps for that tool take
// from the dialect (core/output/importsteps words the rest).
struct ToolImport {
  ImportTool tool;
  // The first step, where the parts go; empty: the database the dump selects, or one to create or
  // pick, as RunSummary::selectsDatabase tells (the MySQL server's words).
  std::string_view target = {};
  // What the readme says of the parts before the steps; empty: nothing.
  std::string_view about = {};
};

// The most a dialect keeps free below the maximum for a finishing clause: MySQL's ON DUPLICATE
// KEY UPDATE, of any length. The smallest maximum a split accepts is one byte more.
inline constexpr std::uint64_t largestClauseReserve = 1000;

// All that the split's rooms know of a dialect, in one description: how its text cuts into tokens
// (the scanner), how its statements end and what they set (the parser), what a part must begin and
// end with and how much room it keeps for a finishing clause (the placement), and how its parts are
// imported (the readme and the window). Handed to each room when it is built;
// rooms read its fields and never ask which dialect it is.
struct DialectRules {
  Dialect dialect;
  std::string_view name;        // for people: «MySQL/MariaDB», «PostgreSQL», «SQLite»
  std::string_view optionName;  // as --dialect takes it: «mysql», «postgresql», «sqlite»
  std::string_view dumpName;    // in a message: «a MySQL or MariaDB dump», «a SQLite dump»
  Lexicon lexicon;
  // SET sql_mode changes the quote rules (NO_BACKSLASH_ESCAPES, ANSI_QUOTES) from the statement
  // after it on.
  bool followsSqlMode;
  // «SELECT … INTO @v» and «SELECT @v := …» set session state, as SET @v does.
  bool selectSetsVariables;
  // CREATE TRIGGER holds «;» in its body, and ends only at «END;» (sqlite3_complete).
  bool triggerBodies;
  // psql's statement rules: a «;» inside parentheses or inside the BEGIN … END of a CREATE
  // FUNCTION or PROCEDURE ends nothing; «COPY … FROM stdin;» is followed by its data lines up to
  // a line «\.»; SET standard_conforming_strings says whether a backslash escapes in '…'.
  bool psqlStatements = false;

  // What the placement needs:
  // DDL and LOCK TABLES commit an open transaction (MySQL and MariaDB; SQLite and PostgreSQL
  // keep DDL inside the transaction).
  bool implicitCommits = false;
  // What a later part opens the dump's open transaction again with, with its «;» and line feed.
  std::string_view beginText = "START TRANSACTION;\n";
  // Bytes below the maximum a part keeps free for a finishing clause appended to it later.
  std::uint64_t clauseReserve = largestClauseReserve;
  // Every part ends with a line feed: a client that reads commands to a line's end (psql) would
  // take the next part's first line into the last one's command otherwise.
  bool partsEndWithLineFeed = false;
  // A SET sets one setting, and a later SET (or RESET) of the same setting replaces it in what
  // later parts repeat (PostgreSQL). Otherwise the settings are MySQL's: statements that may set
  // several variables, some of them server-wide, some from a query.
  bool settingsByName = false;
  // SET SESSION AUTHORIZATION, the GRANT and REVOKE statements after it and their RESET are one
  // ACL entry (pg_dump), never cut.
  bool authorizationBlocks = false;
  // pg_dump's large objects (lo_open … lowrite … lo_close): a part cut inside one closes it, and
  // the next opens it again behind the bytes written.
  bool largeObjects = false;
  // Who imports the parts.
  ImportClient importClient = ImportClient::Mariadb;
  // Every tool that imports its parts, the client first: what --for and the window's "Import
  // with" offer for it, and how each is told in the readme.
  std::span<const ToolImport> tools = {};
};

// How `tool` imports the parts of `rules`' dialect, or none when it does not.
const ToolImport* toolImportOf(const DialectRules& rules, ImportTool tool) noexcept;

// The rules of `dialect`.
const DialectRules& rulesOf(Dialect dialect) noexcept;

// The dialect whose optionName is `name`, or none.
const DialectRules* rulesNamed(std::string_view name) noexcept;

// MySQL's and MariaDB's lexicon, which a scanner reads by until it is told another.
extern const Lexicon mysqlLexicon;

}  // namespace halvorix::sql
