#include "core/split/sessionreplay.h"

#include "core/sql/psqlstatement.h"
#include "core/sql/ridingcommands.h"
#include "core/sql/text.h"

namespace halvorix::split {

namespace {

// The text of a statement as it must stand in a preamble: ended by «;» whatever delimiter it
// carried in the dump, and by a line feed.
std::string asPreambleStatement(const sql::QueryPart& qp) {
  // Under another delimiter a part that begins with SET may hold more statements after a «;»
  // (SET @a = 1; DROP TABLE t; ...;;): only the SET is repeated, never what follows it.
  for (std::size_t i = 0; i < qp.tokens.size(); ++i) {
    if (qp.tokens[i].type == sql::TokenType::Word && qp.literal(i) == ";") {
      return qp.text().substr(0, qp.tokens[i].begin + 1) + "\n";
    }
  }
  std::string text = qp.text();
  for (std::size_t i = qp.tokens.size(); i-- > 0;) {
    if (qp.tokens[i].type == sql::TokenType::Terminator) {
      if (qp.literal(i) != ";") text.replace(qp.tokens[i].begin, qp.tokens[i].size, ";");
      // What follows in the preamble begins on a line of its own (a DELIMITER line must).
      if (text.back() != '\n') text += '\n';
      return text;
    }
    if (qp.tokens[i].type != sql::TokenType::Whitespace) break;
  }
  // The dump ended without a terminator: end the statement here.
  text += ";\n";
  return text;
}

// A client command line without the whitespace that stood before it.
std::string asCommandLine(const sql::QueryPart& qp) {
  std::string_view text = qp.text();
  const std::size_t b = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  std::string line(text.substr(b == std::string_view::npos ? text.size() : b));
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

// A statement that every later file repeats, as its preamble repeats it: without the client
// commands that ride on it, which the dump runs once. An error when a command there ends or
// clears the statement, so that what the client runs of it cannot be told.
Result<std::string> asRepeatedStatement(const sql::QueryPart& qp, bool psql) {
  if (qp.clientCommand) return asCommandLine(qp);
  sql::RidingCommands riding = sql::cutRidingCommands(qp, psql);
  switch (riding.outcome) {
    case sql::RidingCommands::Outcome::None:
      return asPreambleStatement(qp);
    case sql::RidingCommands::Outcome::Cut:
      return asPreambleStatement(riding.part);
    case sql::RidingCommands::Outcome::Refused:
      break;
  }
  return Error(Errc::Other,
               "the client command " + riding.command + " stands inside \"" +
                   std::string(sql::trimBlanks(qp.text().substr(0, 80))) +
                   "\", a statement that every later part must repeat, and ends or clears it: "
                   "what the client runs of it cannot be repeated alone; put the command on "
                   "a line of its own, after the statement's delimiter");
}

// Takes the preamble's pieces as its text.
struct PreambleText {
  std::string text;
  void add(std::string_view piece) { text += piece; }
  void addSettings(const sql::SessionSettings& settings) {
    for (const std::string& set : settings.statements()) text += set;
  }
};

// Takes the preamble's pieces only as their size: the settings of a dump that sets a million
// variables are not joined once more for every statement.
struct PreambleSize {
  std::uint64_t size = 0;
  void add(std::string_view piece) { size += piece.size(); }
  void addSettings(const sql::SessionSettings& settings) { size += settings.textBytes(); }
};

}  // namespace

SessionReplay::SessionReplay(const sql::DialectRules& rules, SessionWatcher& watcher)
    : rules_(rules), watcher_(watcher) {}

MaybeError SessionReplay::take(const sql::QueryPart& qp) {
  if (qp.type == sql::QueryPartType::InsertHead) {
    lastInsertHead_.assign(qp.text());
    insertHeadRemembered_ = true;
  } else if (qp.type != sql::QueryPartType::Row && qp.type != sql::QueryPartType::FinishingClause) {
    insertHeadRemembered_ = false;
  }
  if (qp.type != sql::QueryPartType::Use) return std::nullopt;
  Result<std::string> use = asRepeatedStatement(qp, !rules_.lexicon.backslashCommands.empty());
  if (!use) return use.error();
  lastUse_ = std::move(*use);
  return std::nullopt;
}

MaybeError SessionReplay::follow(const sql::QueryPart& qp, std::int64_t file) {
  MaybeError err;
  // Rows and heads, the bulk of a dump, change nothing that later files repeat.
  if (qp.type != sql::QueryPartType::Row && qp.type != sql::QueryPartType::InsertHead) {
    err = remember(qp, file);
    followTransaction(qp);
  }
  if (qp.type != sql::QueryPartType::Row) followClientSession(qp, file);
  return err;
}

void SessionReplay::noteRepeated(std::int64_t file) const {
  sessionSettings_.forEachTag([&](int tag) { watcher_.repeated(tag, file); });
  for (const PsqlVariable& v : psqlVariables_) {
    if (v.tag >= 0) watcher_.repeated(v.tag, file);
  }
}

template <class Out>
void SessionReplay::buildPreamble(Out& out, bool head) const {
  if (sandboxLine_) out.add(*sandboxLine_);
  // psql's commands first: restricted mode refuses them, and a \connect begins a new session.
  out.add(encodingLine_);
  out.add(connectLine_);
  for (const PsqlVariable& v : psqlVariables_) out.add(v.line);
  out.add(restrictLine_);
  out.addSettings(sessionSettings_);
  if (lastUse_) out.add(*lastUse_);
  // The dump's transaction goes on where the last file committed it.
  if (explicitTransaction_) {
    out.add(rules_.beginText);
    // A large object being written is open again, at the end of what was written of it.
    if (largeObject_) {
      out.add("SELECT pg_catalog.lo_open('" + largeObject_->oid + "', 131072);\n" +
              "SELECT pg_catalog.lo_lseek64(0, " + std::to_string(largeObject_->written) +
              ", 0);\n");
    }
  }
  if (delimiterCommand_) out.add(*delimiterCommand_);
  if (head && insertHeadRemembered_) out.add(lastInsertHead_);
}

std::string SessionReplay::preamble(bool head) const {
  PreambleText out;
  buildPreamble(out, head);
  return std::move(out.text);
}

std::uint64_t SessionReplay::repeatedSize() const {
  PreambleSize out;
  buildPreamble(out, false);
  return out.size;
}

// Records what later preambles must repeat once `qp` is written.
MaybeError SessionReplay::remember(const sql::QueryPart& qp, std::int64_t file) {
  switch (qp.type) {
    case sql::QueryPartType::Set: {
      // A server-wide setting runs once, where it stands: a second GTID_PURGED fails.
      if (qp.description.serverWide) break;
      Result<std::string> text = asRepeatedStatement(qp, rules_.settingsByName);
      if (!text) return text.error();
      if (rules_.settingsByName) {
        // A SET sets one setting: a later one on it replaces it.
        const std::string_view whole = qp.description.setting();
        text->erase(0, sql::blankRunLength(*text));  // the blank lines before it in the dump
        sessionSettings_.add(qp, std::move(*text), -1,
                             whole.empty() ? std::string() : "pg:" + std::string(whole));
        break;
      }
      // One that reads the data is named: later files run it against the data of their time.
      const std::string_view fromQuery = qp.description.setFromQuery();
      int tag = -1;
      if (!fromQuery.empty()) {
        tag = watcher_.setFromQuery(std::string(fromQuery), file);
      }
      sessionSettings_.add(qp, std::move(*text), tag);
      break;
    }
    case sql::QueryPartType::Delimiter:
      if (!qp.delimiter.empty()) delimiter_ = qp.delimiter;
      if (qp.delimiter == ";") {
        delimiterCommand_.reset();
      } else {
        delimiterCommand_ = asCommandLine(qp);
      }
      break;
    case sql::QueryPartType::Sandbox:
      sandboxLine_ = asCommandLine(qp);
      break;
    default:
      break;
  }
  return std::nullopt;
}

void SessionReplay::followTransaction(const sql::QueryPart& qp) {
  if (qp.type != sql::QueryPartType::Statement && qp.type != sql::QueryPartType::Set) return;
  switch (qp.description.transaction) {
    case sql::TransactionEffect::Begin:
      explicitTransaction_ = true;
      break;
    case sql::TransactionEffect::End:
    case sql::TransactionEffect::ImplicitCommit:  // autocommit stays as it was
      explicitTransaction_ = false;
      break;
    case sql::TransactionEffect::AutocommitOff:
      autocommitOff_ = true;
      break;
    case sql::TransactionEffect::AutocommitOn:
      autocommitOff_ = false;
      explicitTransaction_ = false;
      break;
    case sql::TransactionEffect::None:
      break;
  }
}

std::string SessionReplay::fileEnding() const {
  std::string text;
  if (largeObject_ && explicitTransaction_) text += "SELECT pg_catalog.lo_close(0);\n";
  if (transactionOpen()) text += commitLine();
  // The restricted mode that the file's \restrict began ends with the file.
  if (fileRestricted_ && !restrictLine_.empty()) text += "\\un" + restrictLine_.substr(1);
  return text;
}

void SessionReplay::followClientSession(const sql::QueryPart& qp, std::int64_t file) {
  switch (qp.type) {
    case sql::QueryPartType::Connect:
      // A new session: in the database named, with the server's defaults, nothing open.
      needsClient_ = true;
      connectLine_ = sql::psqlCommandItself(qp.text());
      sessionSettings_.clear();
      explicitTransaction_ = false;
      largeObject_.reset();
      break;
    case sql::QueryPartType::Encoding:
      needsClient_ = true;
      encodingLine_ = sql::psqlCommandItself(qp.text());
      break;
    case sql::QueryPartType::Restrict:
      needsClient_ = true;
      restrictLine_ = sql::psqlCommandItself(qp.text());
      fileRestricted_ = true;
      break;
    case sql::QueryPartType::Unrestrict:
      restrictLine_.clear();
      fileRestricted_ = false;
      break;
    case sql::QueryPartType::InsertHead:
      if (qp.copy) needsClient_ = true;
      return;
    case sql::QueryPartType::Statement: {
      if (qp.clientCommand) needsClient_ = true;
      if (!rules_.largeObjects) return;
      followPsqlVariables(qp, file);
      switch (qp.description.largeObject) {
        case sql::LargeObjectStep::Open:
          largeObject_ = LargeObject{std::string(qp.description.largeObjectOid()), 0, true};
          break;
        case sql::LargeObjectStep::Write:
          if (largeObject_) {
            largeObject_->written += qp.description.largeObjectBytes;
            largeObject_->known = largeObject_->known && qp.description.largeObjectBytesKnown;
          }
          break;
        case sql::LargeObjectStep::Close:
          largeObject_.reset();
          break;
        case sql::LargeObjectStep::None:
          return;
      }
      break;
    }
    default:
      return;
  }
}

// Follows psql's variables: «\set» and «\unset» lines, and statements that «\gset» ends.
void SessionReplay::followPsqlVariables(const sql::QueryPart& qp, std::int64_t file) {
  std::string key;
  std::string line;
  int tag = -1;
  switch (qp.description.psqlVariable) {
    case sql::PsqlVariableStep::None:
      return;
    case sql::PsqlVariableStep::Set:
    case sql::PsqlVariableStep::Unset:
      key = qp.description.psqlVariables();
      std::erase_if(psqlVariables_, [&](const PsqlVariable& v) { return v.key == key; });
      if (qp.description.psqlVariable == sql::PsqlVariableStep::Unset) return;
      line = sql::psqlCommandItself(qp.text());
      break;
    case sql::PsqlVariableStep::SetFromQuery:
      needsClient_ = true;
      line = qp.text().substr(sql::blankRunLength(qp.text()));
      if (line.empty() || line.back() != '\n') line += '\n';
      key = "\\gset " + line;
      std::erase_if(psqlVariables_, [&](const PsqlVariable& v) { return v.key == key; });
      // Set from the data: later files set them from the data as it stands then.
      tag = watcher_.setFromQuery(std::string(qp.description.psqlVariables()), file);
      break;
  }
  psqlVariables_.push_back({std::move(key), std::move(line), tag});
}

}  // namespace halvorix::split
