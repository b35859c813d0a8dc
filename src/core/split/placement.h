#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/split/partsink.h"
#include "core/split/sessionreplay.h"
#include "core/split/sessionwatcher.h"
#include "core/sql/dialectrules.h"
#include "core/sql/querypart.h"
#include "core/sql/sessionsettings.h"
#include "core/sql/statementkind.h"
#include "errors/error.h"

namespace halvorix::split {

// The most bytes below the maximum that a part file keeps free for a finishing clause appended
// to it later (a dialect's own reserve, grown when the dump has shown a longer clause).
inline constexpr std::int64_t clauseReserve = sql::largestClauseReserve;

// The smallest maximum part size a split accepts: the reserve plus one byte.
inline constexpr std::uint64_t minimumPartSize = clauseReserve + 1;

// A part file that ended up larger than the maximum, and why.
struct OversizedFile {
  std::int64_t number;
  std::uint64_t size;
  // The finishing clause appended to it did not fit in the reserve; otherwise a single statement
  // or row, with what must precede it, is larger than the maximum.
  bool becauseOfClause;
  // Of a plain part file, once the split has ended: its size gzip-compressed, when that is within
  // the maximum (written with --gzip, it would be taken by an upload limit that refuses it now).
  std::optional<std::uint64_t> gzipSize;
  // It holds an INSERT statement whose rows do not read as rows, written whole as it stands.
  bool notRows = false;
};

// The rules that decide where every query part goes: staging with one part of look-ahead, the
// rollover below the maximum (the room left, which it hands the sink), the «;» that ends a file's
// last value row, and the finishing clause copied to every file that ended inside its statement.
// What a new file begins with and a file ends with is the SessionReplay's, and what later files
// run otherwise than the dump's session the SessionWatcher's; both read each part by its
// description. It touches no file: everything goes to the sink.
class Placement {
 public:
  // Places the parts of a dump of `dialect`, whose rules say what a part must begin and end with
  // (which transaction statement, whether DDL commits, a line feed at the end, psql's session),
  // and how much room it keeps for a finishing clause.
  Placement(std::uint64_t maxFileSize, PartSink& sink,
            const sql::DialectRules& dialect = sql::rulesOf(sql::Dialect::MySQL));

  // Takes the next part and writes the part staged before it. `qp` is swapped with the staged
  // part, so afterwards it holds storage the caller may reuse.
  [[nodiscard]] MaybeError addQueryPart(sql::QueryPart& qp);
  // The final add, at the end of the input or when the run stops early: writes the staged part as
  // the last one, so that the last file ends as a file end would (a row's «,» becomes «;»).
  // `inputEndedInsideStatement`: the staged part is the unfinished remains of a statement, and is
  // left out. Ends the last file.
  // `stopped`: the run ends before the dump does (cancelled, failed, cut short); a transaction
  // still open is committed at the end of the last file, so that what was written stays.
  // `after`: what the dump holds after its last part (the text of the parser's End part:
  // whitespace, the comments between statements left out). A last part that ends without a line
  // feed, as a row's «;» does, gets the first line ending found there, as the dump had it.
  [[nodiscard]] MaybeError addLastQueryPart(bool inputEndedInsideStatement = false,
                                            bool stopped = false, std::string_view after = {});
  // Whether a part holds what only the dialect's own client runs: psql's backslash commands or
  // COPY data, the mysql client's commands.
  bool needsClient() const noexcept { return replay_.needsClient(); }
  // Whether the dump selects its database (USE, \connect) or creates one.
  bool selectsDatabase() const noexcept { return selectsDatabase_; }

  std::int64_t fileCount() const noexcept { return static_cast<std::int64_t>(files_.size()); }
  // After a failed write, the file it left unfinished: the current one, or an earlier one that
  // failed to take its finishing clause. Those after it are whole, but follow a gap. fileCount()
  // while nothing failed.
  std::int64_t firstUnfinishedFile() const noexcept {
    return failure_ ? unfinishedFile_ : fileCount();
  }
  std::vector<OversizedFile> oversizedFiles() const;
  // What later files run otherwise than the dump's session would, in the order it came.
  std::vector<SessionWarning> sessionWarnings() const { return watcher_.warnings(); }

 private:
  // What the current file holds last, as far as the placement of the next part is concerned.
  enum class LastPart : std::uint8_t {
    None,        // nothing but the preamble: the next part stays in this file
    Other,       // any part after which a new file may begin
    InsertHead,  // an INSERT head: its first row follows it in the same file
    OpenRow,     // a row ending neither with «,» nor «;»: what follows belongs to it
    // A DROP DATABASE: the next statement stays in this file, so that no file leaves a user's
    // database dropped (a web tool's import page of that database is gone with it).
    DropDatabase,
    CreateDatabase,  // a CREATE DATABASE after a DROP DATABASE: a USE next stays too
    // SET SESSION AUTHORIZATION, and the GRANT or REVOKE statements after it: the statement
    // that follows (its RESET) stays, so that an ACL entry is never cut.
    Authorization,
  };
  // What the file holds last once `qp` is written after a part that left it at `before`.
  LastPart lastPartAfter(const sql::QueryPart& qp, LastPart before) const;

  struct FileRecord {
    std::uint64_t size = 0;
    std::uint64_t clauseBytes = 0;  // bytes of a finishing clause appended later
    bool notRows = false;           // holds an INSERT whose rows do not read as rows
  };

  // What follows a part, as far as the part's placement is concerned: its type and size (of a
  // run, those of its first part).
  struct following {
    sql::QueryPartType type;
    std::uint64_t size;
  };

  bool willCreateNewFile(std::uint64_t sizeOfStaged, std::uint64_t nextSize) const;
  // Whether a part of type `type` and `partSize` bytes begins a new file when the current file
  // holds `size` bytes and ends with `last`.
  bool beginsNewFile(sql::QueryPartType type, std::uint64_t partSize, std::uint64_t size,
                     LastPart last) const;
  // The size at which a file is full: the maximum less the room kept for a finishing clause and
  // for a commit. Kept up to date by updateThreshold, since it is asked several times per part.
  std::uint64_t threshold() const noexcept { return threshold_; }
  void updateThreshold() noexcept;
  // Ends the current file before the next begins: writes its ending (`ending`, or the replay's),
  // unless the file waits for a finishing clause, which the ending must follow.
  [[nodiscard]] MaybeError endFile();
  [[nodiscard]] MaybeError endFile(const std::string& ending);
  [[nodiscard]] MaybeError releaseHeldFiles();
  [[nodiscard]] MaybeError finishInserts(const sql::QueryPart& qp);
  [[nodiscard]] MaybeError addStaged(const sql::QueryPart& next, bool last);
  [[nodiscard]] MaybeError addPart(sql::QueryPart& s, following next, bool last);
  // A write into a large object (lowrite, lo_put) that would not fit in a file of its own goes as
  // several writes of its bytes, the first filling the file it comes to. False, with nothing
  // written, for another part, or one that fits.
  bool cutLargeObjectWrite(const sql::QueryPart& s, following next, bool last, MaybeError& err);
  [[nodiscard]] MaybeError addRun(const sql::QueryPart& s, following next, bool last);
  [[nodiscard]] MaybeError write(std::string_view text);
  [[nodiscard]] MaybeError beginFile(const std::string& preambleText);
  // Keeps the first failure of the sink: after it nothing more is written. `file`: the file it
  // left unfinished, when not the current one.
  MaybeError failed(MaybeError err, std::int64_t file = -1);
  void followWithoutWriting(const sql::QueryPart& qp);
  // The error of a dump whose files would repeat too much, with the smallest maximum that works.
  Error repeatedTooLarge() const;

  const std::uint64_t maxFileSize_;
  PartSink& sink_;
  const sql::DialectRules& rules_;
  MaybeError failure_;
  std::int64_t unfinishedFile_ = 0;  // after a failure: the file it left unfinished

  std::vector<FileRecord> files_;
  LastPart lastInFile_ = LastPart::None;
  // After a row that its statement goes on from: whether the next part begins a new file, as
  // decided when the row was written with «;» or «,». The decision stands, because the sink's
  // size of the file may differ from the estimate it took (a compressing sink reports what it
  // measured, not the bytes added).
  std::optional<bool> rowDecidedNext_;
  const std::uint64_t baseReserve_;  // the dialect's, before any clause was seen
  std::uint64_t reserve_;
  std::uint64_t threshold_ = 0;  // 0: not computed yet
  std::optional<sql::QueryPart> staged_;
  // Once a file would have to repeat more than three quarters of the maximum: nothing more is
  // written, and this is the most that a file would repeat in the dump read so far.
  std::optional<std::uint64_t> repeatedPeak_;
  // The ending of the last file written, as its parts left the session when writing stopped: what
  // is read after them opens nothing in it.
  std::string endingWhenStopped_;
  // A part of a run, taken out to be placed on its own; its storage is kept for the next.
  sql::QueryPart runPart_;
  // A piece of a large object's write being cut (cutLargeObjectWrite).
  sql::QueryPart writePiece_;
  bool cuttingWrite_ = false;
  // Files that ended inside the statement now being written, waiting for its finishing clause;
  // `ending`: what follows the clause (a commit of the transaction open when the file ended).
  struct HeldFile {
    std::int64_t number;
    std::string ending;
  };
  std::vector<HeldFile> filesEndingWithInserts_;
  bool lastEndsLine_ = true;  // the text written last ends with a line feed

  bool selectsDatabase_ = false;
  // What later files run otherwise than the dump's session would, and what each new file must
  // begin with and each file end with.
  SessionWatcher watcher_;
  SessionReplay replay_;
};

}  // namespace halvorix::split
