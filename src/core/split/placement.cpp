#include "core/split/placement.h"

#include <algorithm>
#include <string_view>

#include "core/sql/parser.h"
#include "core/sql/psqlstatement.h"
#include "core/sql/statementkind.h"
#include "core/sql/text.h"

namespace halvorix::split {

namespace {

bool isRowContinuation(sql::QueryPartType type) {
  return type == sql::QueryPartType::Row || type == sql::QueryPartType::FinishingClause;
}

}  // namespace

Placement::Placement(std::uint64_t maxFileSize, PartSink& sink, const sql::DialectRules& dialect)
    : maxFileSize_(maxFileSize),
      sink_(sink),
      rules_(dialect),
      baseReserve_(dialect.clauseReserve),
      reserve_(dialect.clauseReserve),
      replay_(dialect, watcher_) {
  updateThreshold();
}

void Placement::updateThreshold() noexcept {
  // Room for the longest finishing clause seen; one that does not fit in a file even alone cannot
  // be made room for: its files go over and are named.
  const std::uint64_t reserve = reserve_ < maxFileSize_ ? reserve_ : baseReserve_;
  const std::uint64_t t = maxFileSize_ > reserve ? maxFileSize_ - reserve : 1;
  // Room for what ends a file now: the commit of an open transaction, and so on.
  const std::uint64_t ending = replay_.fileEnding().size();
  const std::uint64_t endingRoom = ending > 0 ? ending + 1 : 0;
  const std::uint64_t threshold = t > endingRoom ? t - endingRoom : 1;
  if (threshold == threshold_) return;
  threshold_ = threshold;
  // The one rule of the room left: the sink is told it, to settle its sizes before it.
  sink_.setRoom(threshold_);
}

std::vector<OversizedFile> Placement::oversizedFiles() const {
  std::vector<OversizedFile> out;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const FileRecord& f = files_[i];
    if (f.size <= maxFileSize_) continue;
    out.push_back({static_cast<std::int64_t>(i), f.size,
                   f.clauseBytes > 0 && f.size - f.clauseBytes <= maxFileSize_, std::nullopt,
                   f.notRows});
  }
  return out;
}

bool Placement::willCreateNewFile(std::uint64_t sizeOfStaged, std::uint64_t nextSize) const {
  const std::uint64_t size = files_.empty() ? 0 : files_.back().size;
  return size + sizeOfStaged < threshold() && size + sizeOfStaged + nextSize >= threshold();
}

Placement::LastPart Placement::lastPartAfter(const sql::QueryPart& qp, LastPart before) const {
  if (qp.type == sql::QueryPartType::InsertHead) {
    return qp.description.rowsFollow ? LastPart::InsertHead : LastPart::Other;
  }
  if (qp.type == sql::QueryPartType::Row && !qp.copy && !qp.tokens.empty() &&
      qp.tokens.back().type != sql::TokenType::Comma &&
      qp.tokens.back().type != sql::TokenType::Terminator) {
    return LastPart::OpenRow;
  }
  switch (qp.description.database) {
    case sql::DatabaseEffect::Drop:
      return LastPart::DropDatabase;
    case sql::DatabaseEffect::Create:
      if (before == LastPart::DropDatabase) return LastPart::CreateDatabase;
      break;
    case sql::DatabaseEffect::None:
      break;
  }
  // An ACL entry: SET SESSION AUTHORIZATION, GRANT or REVOKE statements, RESET.
  if (qp.description.acl == sql::AclStep::Authorization ||
      (before == LastPart::Authorization && qp.description.acl == sql::AclStep::GrantOrRevoke)) {
    return LastPart::Authorization;
  }
  return LastPart::Other;
}

bool Placement::beginsNewFile(sql::QueryPartType type, std::uint64_t partSize, std::uint64_t size,
                              LastPart last) const {
  switch (last) {
    case LastPart::None:     // a file never holds only its preamble
    case LastPart::OpenRow:  // the rest of the statement follows its last row
      return false;
    case LastPart::InsertHead:  // a head never ends a file, even when no row follows it
    case LastPart::DropDatabase:
    case LastPart::Authorization:
      return false;
    case LastPart::CreateDatabase:
      if (type == sql::QueryPartType::Use) return false;
      break;
    case LastPart::Other:
      break;
  }
  // A finishing clause, and the end of restricted mode, may use the reserve.
  if (type == sql::QueryPartType::FinishingClause || type == sql::QueryPartType::Unrestrict) {
    return false;
  }
  return size + partSize >= threshold();
}

// Follows what a part changes of what later files repeat, writing nothing: once the files would
// repeat too much, the rest of the dump is read only for the most they would repeat.
void Placement::followWithoutWriting(const sql::QueryPart& qp) {
  if (!repeatedPeak_) endingWhenStopped_ = replay_.fileEnding();
  // The run fails already: an error of what cannot be repeated is not told.
  (void)replay_.take(qp);
  (void)replay_.follow(qp, fileCount() - 1);
  repeatedPeak_ = std::max(repeatedPeak_.value_or(0), replay_.repeatedSize());
}

Error Placement::repeatedTooLarge() const {
  const std::uint64_t peak = *repeatedPeak_;
  const std::uint64_t smallest = (peak * 4 + 2) / 3;
  return Error(Errc::Usage,
               "what every part must repeat before its own statements (the session's settings, "
               "the database in use, the client's state) grows to " +
                   std::to_string(peak) +
                   " bytes in this dump, which leaves less than a quarter of the maximum part "
                   "size of " +
                   std::to_string(maxFileSize_) +
                   " bytes for the dump's own statements: split with a maximum of " +
                   std::to_string(smallest) + " bytes or more, which leaves them that quarter");
}

MaybeError Placement::failed(MaybeError err, std::int64_t file) {
  if (err && !failure_) {
    failure_ = err;
    unfinishedFile_ = file >= 0 ? file : fileCount() - 1;
  }
  return err;
}

MaybeError Placement::beginFile(const std::string& preambleText) {
  if (failure_) return failure_;
  files_.emplace_back();
  lastInFile_ = LastPart::None;
  replay_.beginFile();
  MaybeError err = failed(sink_.beginFile(preambleText));
  files_.back().size = sink_.fileSize();
  return err;
}

MaybeError Placement::endFile() { return endFile(replay_.fileEnding()); }

MaybeError Placement::endFile(const std::string& ending) {
  if (files_.empty()) return std::nullopt;
  const std::int64_t current = fileCount() - 1;
  if (!filesEndingWithInserts_.empty() && filesEndingWithInserts_.back().number == current) {
    filesEndingWithInserts_.back().ending = ending;
    return std::nullopt;
  }
  if (ending.empty() && !(rules_.partsEndWithLineFeed && !lastEndsLine_)) return std::nullopt;
  return write((lastEndsLine_ ? "" : "\n") + ending);
}

MaybeError Placement::write(std::string_view text) {
  if (failure_) return failure_;
  if (!text.empty()) lastEndsLine_ = text.back() == '\n';
  MaybeError err = failed(sink_.append(text));
  files_.back().size = sink_.fileSize();
  return err;
}

MaybeError Placement::addQueryPart(sql::QueryPart& qp) {
  if (failure_) return failure_;
  if (repeatedPeak_) {
    if (staged_) {
      followWithoutWriting(*staged_);
      staged_.reset();
    }
    followWithoutWriting(qp);
    return std::nullopt;
  }
  if (!staged_) {
    staged_.emplace();
    swap(*staged_, qp);
    return std::nullopt;
  }
  if (auto err = addStaged(qp, false)) return err;
  swap(*staged_, qp);
  return std::nullopt;
}

MaybeError Placement::addLastQueryPart(bool inputEndedInsideStatement, bool stopped,
                                       std::string_view after) {
  if (repeatedPeak_ && !failure_) {
    if (staged_) followWithoutWriting(*staged_);
    staged_.reset();
    // The last file written ends as a stopped run's does, as far as its own parts go.
    (void)endFile(endingWhenStopped_);
    (void)releaseHeldFiles();
    MaybeError err = sink_.finish();
    return failure_ ? failure_ : err ? err : repeatedTooLarge();
  }
  if (staged_ && !failure_) {
    const sql::QueryPart& s = *staged_;
    // Unfinished remains, and a head whose rows never came, would end the last file broken.
    // Unless a head ends the file: then what follows it goes with it, broken as the dump left it
    // (a second head too: leaving it out would leave the first one bare).
    const bool leftOut = lastInFile_ != LastPart::InsertHead &&
                         ((inputEndedInsideStatement && s.type != sql::QueryPartType::Row) ||
                          lastPartAfter(s, lastInFile_) == LastPart::InsertHead);
    if (!leftOut) {
      (void)addStaged(s, true);
    } else {
      (void)releaseHeldFiles();
    }
  }
  if (stopped && !failure_) {
    (void)endFile();
  } else if (rules_.partsEndWithLineFeed && !failure_ && !files_.empty() && !lastEndsLine_) {
    (void)write("\n");
  } else if (!failure_ && !files_.empty() && !lastEndsLine_ && !inputEndedInsideStatement) {
    const std::size_t lineFeed = after.find('\n');
    if (lineFeed != std::string_view::npos) (void)write(after.substr(0, lineFeed + 1));
  }
  staged_.reset();
  MaybeError err = sink_.finish();
  // The last part itself may have been the one that the preamble left no room for: it was not
  // written, and the run fails as it does for any part after it.
  if (repeatedPeak_ && !failure_ && !err) return repeatedTooLarge();
  return failure_ ? failure_ : err;
}

// Writes the staged part; `next` is the part that follows it, or the staged part itself for the
// last one.
MaybeError Placement::addStaged(const sql::QueryPart& next, bool last) {
  sql::QueryPart& s = *staged_;
  // The next part as it would begin apart: a one-row statement read whole with its head, whose
  // size decides whether a head before it ends this file.
  const following after = next.wholeHead > 0
                              ? following{sql::QueryPartType::InsertHead, next.wholeHead}
                              : following{next.type, next.firstSize()};
  if (!s.runEnds.empty()) return addRun(s, after, last);
  MaybeError err = addPart(s, after, last);
  if (s.notRows && !files_.empty()) files_.back().notRows = true;
  return err;
}

// Places a run part by part, each where it would have gone apart. Those inside the run after
// which the file neither ends nor changes otherwise than by its size go in one write: a row
// whose next row fits after it, a one-row INSERT statement that fits (it leaves no transaction
// or setting behind, and the first one of the run has released the files held for a clause).
// The others, and the first and the last, go through addPart one by one.
MaybeError Placement::addRun(const sql::QueryPart& s, following next, bool last) {
  const std::vector<sql::QueryPart::RunEnd>& ends = s.runEnds;
  const std::string_view text = s.text();  // a run is held whole
  const bool rows = s.type == sql::QueryPartType::Row;
  sql::QueryPart::RunEnd from{0, 0};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    // Nothing more is written: the rows and one-row statements of a run change nothing that
    // later files repeat.
    if (repeatedPeak_) return std::nullopt;
    if (i > 0 && i + 1 < ends.size() && lastInFile_ == LastPart::Other &&
        !(rowDecidedNext_ && *rowDecidedNext_)) {
      std::uint64_t size = files_.back().size;
      const std::size_t begin = from.text;
      for (; i + 1 < ends.size(); ++i) {
        const std::uint64_t own = ends[i].text - from.text;
        const std::uint64_t then = rows ? ends[i + 1].text - ends[i].text : 0;
        if (size + own + then >= threshold()) break;
        size += own;
        from = ends[i];
      }
      if (from.text > begin) {
        if (auto err = write(text.substr(begin, from.text - begin))) return err;
        if (rows) rowDecidedNext_ = false;
      }
    }
    runPart_.clear();
    runPart_.type = s.type;
    runPart_.copy = s.copy;
    runPart_.text().assign(text.substr(from.text, ends[i].text - from.text));
    for (std::size_t k = from.tokens; k < ends[i].tokens; ++k) {
      const sql::QueryPart::TokenSpan& t = s.tokens[k];
      runPart_.tokens.push_back({t.type, t.begin - from.text, t.size});
    }
    const bool lastOfRun = i + 1 == ends.size();
    const following after = lastOfRun ? next : following{s.type, ends[i + 1].text - ends[i].text};
    if (auto err = addPart(runPart_, after, last && lastOfRun)) return err;
    from = ends[i];
  }
  return std::nullopt;
}

bool Placement::cutLargeObjectWrite(const sql::QueryPart& s, following next, bool last,
                                    MaybeError& err) {
  if (!rules_.largeObjects || cuttingWrite_ || s.type != sql::QueryPartType::Statement ||
      files_.empty()) {
    return false;
  }
  const std::uint64_t fresh = replay_.preamble(true).size();
  if (fresh + s.size() < threshold()) return false;
  const sql::LargeObjectWrite w = sql::largeObjectWriteOf(s);
  // A lowrite goes on in a later file only through the object opened again behind its bytes.
  if (!w.cuttable || (!w.put && !replay_.largeObjectReopens())) {
    return false;
  }
  // The call around the digits, with room for an offset that grows by a few digits.
  const std::uint64_t call = w.textOf(0, 0, "\n").size() + 20;
  // Below a few hundred digits a file of their own, cutting gains nothing.
  constexpr std::uint64_t fewestDigits = 256;
  if (fresh + call + fewestDigits >= threshold()) return false;
  const std::string_view text = s.text();
  const std::string_view lead =
      text.substr(0, sql::blanksAndCommentsLength(text, rules_.lexicon.comments()));
  cuttingWrite_ = true;
  for (std::size_t from = 0; from < w.hex.size() && !err;) {
    const std::uint64_t size = files_.back().size;
    std::uint64_t room = threshold() > size + call ? threshold() - size - call - 1 : 0;
    if (room < fewestDigits) room = threshold() - fresh - call - 1;  // it begins the next file
    const std::size_t count = std::min<std::size_t>(room & ~std::uint64_t{1}, w.hex.size() - from);
    writePiece_.clear();
    const std::string piece = w.textOf(from, count, from == 0 ? lead : std::string_view("\n"));
    const std::size_t begin = sql::blankRunLength(piece);
    if (begin > 0)
      writePiece_.append(sql::TokenType::Whitespace, std::string_view(piece).substr(0, begin));
    const std::size_t space = piece.find(' ', begin);
    writePiece_.append(sql::TokenType::Word, std::string_view(piece).substr(begin, space - begin));
    writePiece_.append(sql::TokenType::Whitespace, " ");
    writePiece_.append(sql::TokenType::Word,
                       std::string_view(piece).substr(space + 1, piece.size() - space - 2));
    writePiece_.append(sql::TokenType::Terminator, ";");
    from += count;
    const bool lastPiece = from == w.hex.size();
    const following after =
        lastPiece ? next
                  : following{sql::QueryPartType::Statement,
                              std::min<std::uint64_t>(call + w.hex.size() - from, threshold())};
    writePiece_.description = sql::describePart(writePiece_, rules_);
    err = addPart(writePiece_, after, last && lastPiece);
  }
  cuttingWrite_ = false;
  return true;
}

// Writes part S; `next` is what follows it.
MaybeError Placement::addPart(sql::QueryPart& s, following next, bool last) {
  if (repeatedPeak_) {
    followWithoutWriting(s);
    return std::nullopt;
  }
  if (MaybeError err; cutLargeObjectWrite(s, next, last, err)) return err;
  if (MaybeError err = replay_.take(s)) return failed(err);
  if (s.type == sql::QueryPartType::Use || s.type == sql::QueryPartType::Connect ||
      s.description.database == sql::DatabaseEffect::Create) {
    selectsDatabase_ = true;
  }

  // Where S goes: a new file when it does not fit; an INSERT head also when its first row would
  // not fit after it, so that the head begins the new file instead of ending this one — unless
  // this one ends with a head already, which a broken dump's second head must not leave bare.
  const std::uint64_t size = files_.empty() ? 0 : files_.back().size;
  bool newFile = !files_.empty() && beginsNewFile(s.type, s.size(), size, lastInFile_);
  if (rowDecidedNext_) newFile = *rowDecidedNext_;
  const LastPart lastAfterS = lastPartAfter(s, lastInFile_);
  // A large object whose written bytes are not known cannot be reopened behind them.
  if (replay_.largeObjectUncounted()) newFile = false;
  if (!newFile && s.type == sql::QueryPartType::InsertHead && lastInFile_ != LastPart::None &&
      lastInFile_ != LastPart::InsertHead && willCreateNewFile(s.size(), next.size)) {
    newFile = true;
  }
  // So does a DROP DATABASE whose next statement would not fit after it.
  if (!newFile && lastAfterS == LastPart::DropDatabase && lastInFile_ == LastPart::Other &&
      willCreateNewFile(s.size(), next.size)) {
    newFile = true;
  }

  // Whether the next part begins a new file after S: then S is the last part of its file, and a
  // row there ends the statement in this file. A row that nothing of its statement follows (the
  // last part, or remains that are no row) ends it too. Only a row's «,» turns into «;»: a head
  // that a broken dump goes on from with a comma («VALUES,») stays as the dump wrote it.
  // A file that would leave less than a quarter of the maximum for the dump's own statements is
  // not begun: files would grow with the square of the dump, each repeating what every one
  // before it set, until the disk is full.
  if (newFile && replay_.repeatedSize() * 4 > maxFileSize_ * 3) {
    followWithoutWriting(s);
    return std::nullopt;
  }
  const std::string preambleText =
      newFile ? replay_.preamble(s.type != sql::QueryPartType::InsertHead) : std::string();
  const std::uint64_t sizeAfterS = (newFile ? preambleText.size() : size) + s.size();
  const bool nextBeginsNewFile =
      !last && beginsNewFile(next.type, next.size, sizeAfterS, lastAfterS);
  const bool statementEnds = last || !isRowContinuation(next.type);
  if (s.type == sql::QueryPartType::Row && (nextBeginsNewFile || statementEnds)) {
    s.terminateStatement();
  }

  if (s.type == sql::QueryPartType::FinishingClause) {
    if (auto err = finishInserts(s)) return err;
  }
  if (newFile) {
    if (auto err = endFile()) return err;
  }
  if (newFile || files_.empty()) {
    if (auto err = beginFile(preambleText)) return err;
    if (newFile) replay_.noteRepeated(fileCount() - 1);
  }
  // A part held in part on disk fails here when its temporary file could not be written.
  MaybeError err = failed(s.writeTo([this](std::string_view piece) { return write(piece); }));
  lastInFile_ = lastAfterS;
  rowDecidedNext_.reset();
  if (s.type == sql::QueryPartType::Row && !statementEnds) rowDecidedNext_ = nextBeginsNewFile;
  // A head may name a temporary table; a row or a clause names none.
  if (!isRowContinuation(s.type) &&
      (watcher_.holdsObjects() || s.type == sql::QueryPartType::Statement)) {
    watcher_.follow(s, fileCount() - 1);
  }
  MaybeError followErr = replay_.follow(s, fileCount() - 1);
  if (s.type != sql::QueryPartType::Row && s.type != sql::QueryPartType::InsertHead) {
    updateThreshold();
  }
  if (followErr) return failed(followErr);
  if (err) return err;

  // A COPY's data has no finishing clause: its file is ended.
  if (nextBeginsNewFile && s.type == sql::QueryPartType::Row && !statementEnds && !s.copy) {
    filesEndingWithInserts_.push_back({fileCount() - 1, std::string()});
    if (auto holdErr = failed(sink_.holdLastByte())) return holdErr;
  }
  if (statementEnds) {
    // The statement is over: its head is not repeated any more, and files that ended inside it
    // wait for no finishing clause.
    replay_.statementEnded();
    if (!filesEndingWithInserts_.empty()) {
      if (auto releaseErr = releaseHeldFiles()) return releaseErr;
    }
  }
  return std::nullopt;
}

MaybeError Placement::releaseHeldFiles() {
  if (filesEndingWithInserts_.empty()) return std::nullopt;
  // Their «;» stays; those that ended inside a transaction commit it after that «;».
  for (const HeldFile& f : filesEndingWithInserts_) {
    if (f.ending.empty() && !rules_.partsEndWithLineFeed) continue;
    const std::string text = ";\n" + f.ending;
    if (auto err = failed(sink_.replaceHeldByte(f.number, text), f.number)) return err;
    files_[static_cast<std::size_t>(f.number)].size += text.size() - 1;
  }
  filesEndingWithInserts_.clear();
  return failed(sink_.releaseHeldBytes());
}

MaybeError Placement::finishInserts(const sql::QueryPart& qp) {
  if (qp.type != sql::QueryPartType::FinishingClause) return std::nullopt;
  // The files end with the «;» that closed their last row: the clause goes in its place.
  const std::string clause = "\n" + qp.text();
  while (!filesEndingWithInserts_.empty()) {
    const HeldFile held = filesEndingWithInserts_.front();
    std::string text = clause;
    if (!held.ending.empty() || rules_.partsEndWithLineFeed)
      text += (text.back() == '\n' ? "" : "\n") + held.ending;
    if (auto err = failed(sink_.replaceHeldByte(held.number, text), held.number)) return err;
    FileRecord& f = files_[static_cast<std::size_t>(held.number)];
    f.size += text.size() - 1;
    f.clauseBytes = qp.size();
    // A file that has its clause is off the list at once.
    filesEndingWithInserts_.erase(filesEndingWithInserts_.begin());
  }
  // Later statements keep room for a clause as long as this one.
  reserve_ = std::max<std::uint64_t>(reserve_, qp.size());
  updateThreshold();
  return std::nullopt;
}

}  // namespace halvorix::split
