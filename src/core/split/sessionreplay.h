#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/split/sessionwatcher.h"
#include "core/sql/dialectrules.h"
#include "core/sql/querypart.h"
#include "core/sql/sessionsettings.h"
#include "errors/error.h"

namespace halvorix::split {

// What a new part file must begin with, so that it runs as the dump's one session would where the
// file begins, and what a file must end with where it ends: the session replay. It follows every
// part written (the settings, the database in use, the client's delimiter and sandbox line, the
// open INSERT head, the transaction, and psql's session: \connect, \encoding, \restrict, its
// variables and an open large object) and gives the preamble and the ending from them. It decides
// nothing about where a part goes: that is the placement's.
class SessionReplay {
 public:
  // `watcher` is told of the statements that set variables from a query, and which preambles
  // repeat them.
  SessionReplay(const sql::DialectRules& rules, SessionWatcher& watcher);

  // Takes what a part changes of the preamble of the file it may begin: an INSERT head (which a
  // file that begins inside its statement repeats), a USE. Called before the part is placed.
  [[nodiscard]] MaybeError take(const sql::QueryPart& qp);
  // Follows what part `qp`, written to file `file`, changes of what later files repeat and of
  // how a file ends. An error when a statement that later files must repeat cannot be repeated
  // alone; what the part changed is followed all the same.
  [[nodiscard]] MaybeError follow(const sql::QueryPart& qp, std::int64_t file);
  // The statement whose head is remembered has ended: its head is not repeated any more.
  void statementEnded() noexcept { insertHeadRemembered_ = false; }
  // A file begins: one begun in restricted mode ends it.
  void beginFile() noexcept { fileRestricted_ = !restrictLine_.empty(); }

  // What a new file begins with; `head`: with the head of the INSERT statement going on.
  std::string preamble(bool head) const;
  // The size of what every file repeats: the preamble without the head of a statement.
  std::uint64_t repeatedSize() const;
  // What ends a file while the dump's session holds what it holds now: the close of an open large
  // object, the commit of an open transaction, the end of restricted mode.
  std::string fileEnding() const;
  // Tells the watcher which of the statements that warn the preamble of file `file` repeats.
  void noteRepeated(std::int64_t file) const;

  // Whether a part holds what only the dialect's own client runs: psql's backslash commands or
  // COPY data, the mysql client's commands.
  bool needsClient() const noexcept { return needsClient_; }
  // A large object is being written whose written bytes were not all counted: a later file
  // cannot open it again behind them.
  bool largeObjectUncounted() const noexcept { return largeObject_ && !largeObject_->known; }
  // A large object is being written, inside a transaction, and every byte written was counted: a
  // later file opens it again behind them.
  bool largeObjectReopens() const noexcept {
    return largeObject_ && largeObject_->known && explicitTransaction_;
  }

 private:
  template <class Out>
  void buildPreamble(Out& out, bool head) const;
  [[nodiscard]] MaybeError remember(const sql::QueryPart& qp, std::int64_t file);
  void followTransaction(const sql::QueryPart& qp);
  // Follows what the client's session holds beyond SQL: psql's database, restricted mode and
  // encoding, a large object open.
  void followClientSession(const sql::QueryPart& qp, std::int64_t file);
  void followPsqlVariables(const sql::QueryPart& qp, std::int64_t file);
  // Whether a transaction may hold uncommitted work after the parts written so far.
  bool transactionOpen() const noexcept { return explicitTransaction_ || autocommitOff_; }
  std::string commitLine() const { return "COMMIT" + delimiter_ + "\n"; }

  const sql::DialectRules& rules_;
  SessionWatcher& watcher_;

  // The remembered INSERT head's text; its storage is kept between statements, so that dumps of
  // one-row INSERT statements do not allocate for every row.
  std::string lastInsertHead_;
  bool insertHeadRemembered_ = false;
  sql::SessionSettings sessionSettings_;         // the SET statements, each ending with «;»
  std::optional<std::string> lastUse_;           // its text, ending with «;»
  std::optional<std::string> delimiterCommand_;  // the DELIMITER line in force, unless «;»
  std::optional<std::string> sandboxLine_;
  bool explicitTransaction_ = false;  // opened by START TRANSACTION or BEGIN, not yet ended
  bool autocommitOff_ = false;
  std::string delimiter_ = ";";
  bool needsClient_ = false;

  // PostgreSQL's session, as psql runs the dump.
  std::string encodingLine_;  // the last «\encoding» line
  // psql's variables, which every file sets again as the dump's session holds them (a
  // \connect keeps them): the latest «\set» line of each, and the statements that «\gset»
  // ends, which set them from a query. `tag`: the warning of a \gset, or -1.
  struct PsqlVariable {
    std::string key;  // the variable's name; of a \gset, its statement
    std::string line;
    int tag = -1;
  };
  std::vector<PsqlVariable> psqlVariables_;
  std::string connectLine_;      // the last «\connect» line: later files begin in its database
  std::string restrictLine_;     // «\restrict KEY» while the dump is in restricted mode
  bool fileRestricted_ = false;  // the current file is in restricted mode
  // The large object that pg_dump writes now (lo_open … lo_close), and the bytes written of it.
  struct LargeObject {
    std::string oid;
    std::uint64_t written = 0;
    bool known = true;  // every lowrite's bytes were counted: a later file can seek behind them
  };
  std::optional<LargeObject> largeObject_;
};

}  // namespace halvorix::split
