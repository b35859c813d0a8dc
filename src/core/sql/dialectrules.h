#pragma once

#include <span>
#include <string_view>

#include "core/sql/dialect.h"
#include "core/sql/querypart.h"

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
  // A backslash that begins a statement opens a command of psql, which runs to the line's end.
  bool backslashCommands = false;
};

// What a dialect's statements need beyond their tokens.
struct DialectRules {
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
};

// The rules of `dialect`.
const DialectRules& rulesOf(Dialect dialect) noexcept;

// MySQL's and MariaDB's lexicon, which a scanner reads by until it is told another.
extern const Lexicon mysqlLexicon;

}  // namespace halvorix::sql
