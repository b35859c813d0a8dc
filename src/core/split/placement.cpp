#include "core/split/placement.h"

#include <algorithm>
#include <string_view>

#include "core/sql/parser.h"
#include "core/sql/text.h"

namespace halvorix::core {

namespace {

// The text of a statement as it must stand in a preamble: ended by «;» whatever delimiter it
// carried in the dump, and by a line feed.
std::string asPreambleStatement(const queryPart& qp) {
  // Under another delimiter a part that begins with SET may hold more statements after a «;»
  // (SET @a = 1; DROP TABLE t; ...;;): only the SET is repeated, never what follows it.
  for (std::size_t i = 0; i < qp.Tokens.size(); ++i) {
    if (qp.Tokens[i].Type == tokenTypeLexeme && qp.Literal(i) == ";") {
      return qp.String().substr(0, qp.Tokens[i].Begin + 1) + "\n";
    }
  }
  std::string text = qp.String();
  for (std::size_t i = qp.Tokens.size(); i-- > 0;) {
    if (qp.Tokens[i].Type == tokenTypeQueryTerminator) {
      if (qp.Literal(i) != ";") text.replace(qp.Tokens[i].Begin, qp.Tokens[i].Size, ";");
      // What follows in the preamble begins on a line of its own (a DELIMITER line must).
      if (text.back() != '\n') text += '\n';
      return text;
    }
    if (qp.Tokens[i].Type != tokenTypeWhitespace) break;
  }
  // The dump ended without a terminator: end the statement here.
  text += ";\n";
  return text;
}

// A client command line without the whitespace that stood before it.
std::string asCommandLine(const queryPart& qp) {
  std::string_view text = qp.String();
  const std::size_t b = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  std::string line(text.substr(b == std::string_view::npos ? text.size() : b));
  if (line.empty() || line.back() != '\n') line += '\n';
  return line;
}

bool isRowContinuation(queryPartType type) {
  return type == queryPartTypeInsertValue || type == queryPartTypeInsertFinish;
}

// A name without the grave accents around it.
std::string_view unquotedName(std::string_view s) {
  if (s.size() > 2 && s.front() == '`' && s.back() == '`') s = s.substr(1, s.size() - 2);
  return s;
}

// The first `n` words of a statement, its tokens other than whitespace, up to its terminator.
std::vector<std::string_view> firstWords(const queryPart& qp, std::size_t n) {
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < qp.Tokens.size() && words.size() < n; ++i) {
    const tokenType t = qp.Tokens[i].Type;
    if (t == tokenTypeWhitespace) continue;
    if (t == tokenTypeQueryTerminator) break;
    words.push_back(qp.Literal(i));
  }
  return words;
}

// The names of a list «a, `b`» from word `i` of `w` on.
std::vector<std::string_view> namesFrom(const std::vector<std::string_view>& w, std::size_t i) {
  std::vector<std::string_view> names;
  for (; i < w.size(); i += 2) {
    names.push_back(unquotedName(w[i]));
    if (i + 1 >= w.size() || w[i + 1] != ",") break;
  }
  return names;
}

// Whether a part executes the prepared statement `lowerName`.
bool executes(const queryPart& qp, std::string_view lowerName) {
  const std::vector<std::string_view> words = firstWords(qp, 2);
  return words.size() == 2 && equalsIgnoringCase(words[0], "execute") &&
         equalsIgnoringCase(unquotedName(words[1]), lowerName);
}

// Whether a part names table `lowerName`, in any letter case: a word that is the name, quoted or
// not, or ends with «.name» (its database before it).
bool namesTable(const queryPart& qp, std::string_view lowerName) {
  const std::string_view name = lowerName;
  for (std::size_t i = 0; i < qp.Tokens.size(); ++i) {
    if (qp.Tokens[i].Type != tokenTypeLexeme) continue;
    const std::string_view word = qp.Literal(i);
    if (word.size() < name.size()) continue;
    const std::string_view bare = unquotedName(word);
    if (equalsIgnoringCase(bare, name) ||
        (bare.size() > name.size() && bare[bare.size() - name.size() - 1] == '.' &&
         equalsIgnoringCase(bare.substr(bare.size() - name.size()), name))) {
      return true;
    }
  }
  return false;
}

}  // namespace

placement::placement(std::uint64_t maxFileSize_, partSink& sink_)
    : maxFileSize(maxFileSize_), sink(sink_) {
  updateThreshold();
}

void placement::updateThreshold() noexcept {
  // Room for the longest finishing clause seen; one that does not fit in a file even alone cannot
  // be made room for: its files go over and are named.
  const std::uint64_t reserve =
      reserve_ < maxFileSize ? reserve_ : std::uint64_t{spareSizeForQueryPartTypeInsertFinish};
  const std::uint64_t t = maxFileSize > reserve ? maxFileSize - reserve : 1;
  // Room for the commit that ends a file while a transaction is open.
  const std::uint64_t commitRoom = transactionOpen() ? commitLineSize() + 1 : 0;
  threshold_ = t > commitRoom ? t - commitRoom : 1;
}

std::vector<oversizedFile> placement::oversizedFiles() const {
  std::vector<oversizedFile> out;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const fileRecord& f = files_[i];
    if (f.size <= maxFileSize) continue;
    out.push_back({static_cast<std::int64_t>(i), f.size,
                   f.clauseBytes > 0 && f.size - f.clauseBytes <= maxFileSize, std::nullopt});
  }
  return out;
}

bool placement::willCreateNewFile(std::uint64_t sizeOfStaged, std::uint64_t nextSize) const {
  const std::uint64_t size = files_.empty() ? 0 : files_.back().size;
  return size + sizeOfStaged < threshold() && size + sizeOfStaged + nextSize >= threshold();
}

placement::lastPart placement::lastPartAfter(const queryPart& qp, lastPart before) {
  if (qp.Type == queryPartTypeInsertStart) {
    // A head followed by rows ends with VALUES (and whitespace); one that ends with «;» is a
    // whole statement.
    for (std::size_t i = qp.Tokens.size(); i-- > 0;) {
      if (qp.Tokens[i].Type == tokenTypeWhitespace) continue;
      return qp.Tokens[i].Type == tokenTypeValues ? lastPartInsertStart : lastPartOther;
    }
  }
  if (qp.Type == queryPartTypeInsertValue && !qp.Tokens.empty() &&
      qp.Tokens.back().Type != tokenTypeComma &&
      qp.Tokens.back().Type != tokenTypeQueryTerminator) {
    return lastPartOpenInsertValue;
  }
  // Not for one-row INSERT statements read whole, the bulk of some dumps.
  if (qp.Type == queryPartTypeQuery && qp.WholeHead == 0) {
    switch (databaseEffectOf(qp)) {
      case databaseEffectDrop:
        return lastPartDropDatabase;
      case databaseEffectCreate:
        if (before == lastPartDropDatabase) return lastPartCreateDatabase;
        break;
      case databaseEffectNone:
        break;
    }
  }
  return lastPartOther;
}

bool placement::beginsNewFile(queryPartType type, std::uint64_t partSize, std::uint64_t size,
                              lastPart last) const {
  switch (last) {
    case lastPartNone:             // a file never holds only its preamble
    case lastPartOpenInsertValue:  // the rest of the statement follows its last row
      return false;
    case lastPartInsertStart:  // a head never ends a file, even when no row follows it
    case lastPartDropDatabase:
      return false;
    case lastPartCreateDatabase:
      if (type == queryPartTypeUseQuery) return false;
      break;
    case lastPartOther:
      break;
  }
  if (type == queryPartTypeInsertFinish) return false;  // it may use the reserve
  return size + partSize >= threshold();
}

std::vector<sessionWarning> placement::sessionWarnings() const {
  std::vector<sessionWarning> out;
  for (const sessionWarning& w : warnings_) {
    if (w.first >= 0) out.push_back(w);
  }
  return out;
}

void placement::notePreamble(std::int64_t file) {
  queryPartsSet.forEachTag([&](int tag) {
    sessionWarning& w = warnings_[static_cast<std::size_t>(tag)];
    if (w.first < 0) w.first = file;
    w.last = file;
  });
}

// Follows the temporary tables and prepared statements of the dump's session: which part makes
// and drops them, and which later file uses them.
void placement::followSessionObjects(const queryPart& qp) {
  const std::int64_t file = fileCount() - 1;
  for (const sessionObject& o : sessionObjects_) {
    sessionWarning& w = warnings_[o.warning];
    if (w.origin == file ||
        !(o.prepared ? executes(qp, o.lowerName) : namesTable(qp, o.lowerName))) {
      continue;
    }
    if (w.first < 0) w.first = file;
    w.last = file;
  }
  // INSERT and REPLACE, most of a dump's statements, make nothing: their first token tells.
  for (const queryPart::tokenSpan& t : qp.Tokens) {
    if (t.Type == tokenTypeWhitespace) continue;
    if (t.Type == tokenTypeInsert || t.Type == tokenTypeReplace) return;
    break;
  }
  if (qp.Type != queryPartTypeQuery) return;
  const std::vector<std::string_view> w = firstWords(qp, 24);
  if (w.empty()) return;
  auto is = [&](std::size_t i, std::string_view lower) {
    return i < w.size() && equalsIgnoringCase(w[i], lower);
  };
  auto forget = [&](std::string_view name, bool prepared) {
    std::erase_if(sessionObjects_, [&](const sessionObject& o) {
      return o.prepared == prepared && equalsIgnoringCase(name, o.lowerName);
    });
  };
  auto make = [&](std::string_view name, bool prepared) {
    forget(name, prepared);
    warnings_.push_back(
        {prepared ? sessionWarning::kindPreparedStatement : sessionWarning::kindTemporaryTable,
         std::string(name), file});
    sessionObjects_.push_back({asciiLower(name), prepared, warnings_.size() - 1});
  };
  if (is(0, "create")) {
    std::size_t i = is(1, "or") && is(2, "replace") ? 3 : 1;
    if (!is(i, "temporary") || !is(i + 1, "table")) return;
    i += 2;
    if (is(i, "if") && is(i + 1, "not") && is(i + 2, "exists")) i += 3;
    if (i < w.size()) make(unquotedName(w[i]), false);
  } else if (is(0, "drop")) {
    if (is(1, "prepare") && w.size() > 2) {
      forget(unquotedName(w[2]), true);
      return;
    }
    std::size_t i = is(1, "temporary") ? 2 : 1;
    if (!is(i, "table") && !is(i, "tables")) return;
    ++i;
    if (is(i, "if") && is(i + 1, "exists")) i += 2;
    for (std::string_view name : namesFrom(w, i)) forget(name, false);
  } else if (is(0, "prepare") && w.size() > 1) {
    make(unquotedName(w[1]), true);
  } else if (is(0, "deallocate") && is(1, "prepare") && w.size() > 2) {
    forget(unquotedName(w[2]), true);
  }
}

std::string placement::preamble(const queryPart& qp) const {
  std::string text;
  if (sandboxLine) text += *sandboxLine;
  for (const std::string& set : queryPartsSet.statements()) text += set;
  if (queryPartLastUse) text += *queryPartLastUse;
  // The dump's transaction goes on where the last file committed it.
  if (explicitTransaction_) {
    text += dialect_ == dumpDialectSQLite ? "BEGIN TRANSACTION;\n" : "START TRANSACTION;\n";
  }
  if (delimiterCommand) text += *delimiterCommand;
  if (insertStartRemembered && qp.Type != queryPartTypeInsertStart) {
    text += queryPartLastQueryPartTypeInsertStart;
  }
  return text;
}

// Records what later preambles must repeat once `qp` is written.
void placement::remember(const queryPart& qp) {
  switch (qp.Type) {
    case queryPartTypeSetQuery: {
      // A server-wide setting runs once, where it stands: a second GTID_PURGED fails.
      if (setsServerWide(qp)) break;
      // One that reads the data is named: later files run it against the data of their time.
      std::string fromQuery = variablesSetFromQuery(qp);
      int tag = -1;
      if (!fromQuery.empty()) {
        warnings_.push_back(
            {sessionWarning::kindSetFromQuery, std::move(fromQuery), fileCount() - 1});
        tag = static_cast<int>(warnings_.size() - 1);
      }
      queryPartsSet.add(qp, qp.ClientCommand ? asCommandLine(qp) : asPreambleStatement(qp), tag);
      break;
    }
    case queryPartTypeDelimiter:
      if (!qp.Delimiter.empty()) delimiter_ = qp.Delimiter;
      updateThreshold();
      if (qp.Delimiter == ";") {
        delimiterCommand.reset();
      } else {
        delimiterCommand = asCommandLine(qp);
      }
      break;
    case queryPartTypeSandbox:
      sandboxLine = asCommandLine(qp);
      break;
    default:
      break;
  }
}

MaybeError placement::failed(MaybeError err) {
  if (err && !failure_) failure_ = err;
  return err;
}

MaybeError placement::beginFile(const std::string& preambleText) {
  if (failure_) return failure_;
  files_.emplace_back();
  lastInFile = lastPartNone;
  MaybeError err = failed(sink.beginFile(preambleText));
  files_.back().size = sink.fileSize();
  return err;
}

void placement::followTransaction(const queryPart& qp) {
  if (qp.Type != queryPartTypeQuery && qp.Type != queryPartTypeSetQuery) return;
  switch (transactionEffectOf(qp, dialect_ != dumpDialectSQLite)) {
    case transactionEffectBegin:
      explicitTransaction_ = true;
      break;
    case transactionEffectEnd:
    case transactionEffectImplicitCommit:  // autocommit stays as it was
      explicitTransaction_ = false;
      break;
    case transactionEffectAutocommitOff:
      autocommitOff_ = true;
      break;
    case transactionEffectAutocommitOn:
      autocommitOff_ = false;
      explicitTransaction_ = false;
      break;
    case transactionEffectNone:
      break;
  }
  updateThreshold();
}

MaybeError placement::endFile() {
  if (files_.empty() || !transactionOpen()) return std::nullopt;
  const std::int64_t current = fileCount() - 1;
  if (!filesEndingWithInserts.empty() && filesEndingWithInserts.back().number == current) {
    filesEndingWithInserts.back().commit = true;
    return std::nullopt;
  }
  return write((lastEndsLine_ ? "" : "\n") + commitLine());
}

MaybeError placement::write(std::string_view text) {
  if (failure_) return failure_;
  if (!text.empty()) lastEndsLine_ = text.back() == '\n';
  MaybeError err = failed(sink.append(text));
  files_.back().size = sink.fileSize();
  return err;
}

MaybeError placement::addQueryPart(queryPart& qp) {
  if (failure_) return failure_;
  if (!queryPartStaging) {
    queryPartStaging.emplace();
    swap(*queryPartStaging, qp);
    return std::nullopt;
  }
  if (auto err = addStaged(qp, false)) return err;
  swap(*queryPartStaging, qp);
  return std::nullopt;
}

MaybeError placement::addLastQueryPart(bool inputEndedInsideStatement, bool stopped) {
  if (queryPartStaging && !failure_) {
    const queryPart& s = *queryPartStaging;
    // Unfinished remains, and a head whose rows never came, would end the last file broken.
    // Unless a head ends the file: then what follows it goes with it, broken as the dump left it
    // (a second head too: leaving it out would leave the first one bare).
    const bool leftOut = lastInFile != lastPartInsertStart &&
                         ((inputEndedInsideStatement && s.Type != queryPartTypeInsertValue) ||
                          lastPartAfter(s, lastInFile) == lastPartInsertStart);
    if (!leftOut) {
      (void)addStaged(s, true);
    } else {
      (void)releaseHeldFiles();
    }
  }
  if (stopped && !failure_) (void)endFile();
  queryPartStaging.reset();
  MaybeError err = sink.finish();
  return failure_ ? failure_ : err;
}

// Writes the staged part; `next` is the part that follows it, or the staged part itself for the
// last one.
MaybeError placement::addStaged(const queryPart& next, bool last) {
  queryPart& s = *queryPartStaging;
  // The next part as it would begin apart: a one-row statement read whole with its head, whose
  // size decides whether a head before it ends this file.
  const following after = next.WholeHead > 0 ? following{queryPartTypeInsertStart, next.WholeHead}
                                             : following{next.Type, next.FirstSize()};
  return s.RunEnds.empty() ? addPart(s, after, last) : addRun(s, after, last);
}

// Places a run part by part, each where it would have gone apart. Those inside the run after
// which the file neither ends nor changes otherwise than by its size go in one write: a row
// whose next row fits after it, a one-row INSERT statement that fits (it leaves no transaction
// or setting behind, and the first one of the run has released the files held for a clause).
// The others, and the first and the last, go through addPart one by one.
MaybeError placement::addRun(const queryPart& s, following next, bool last) {
  const std::vector<queryPart::runEnd>& ends = s.RunEnds;
  const std::string_view text = s.String();  // a run is held whole
  const bool rows = s.Type == queryPartTypeInsertValue;
  queryPart::runEnd from{0, 0};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i > 0 && i + 1 < ends.size() && lastInFile == lastPartOther &&
        !(rowDecidedNext_ && *rowDecidedNext_)) {
      std::uint64_t size = files_.back().size;
      const std::size_t begin = from.Text;
      for (; i + 1 < ends.size(); ++i) {
        const std::uint64_t own = ends[i].Text - from.Text;
        const std::uint64_t then = rows ? ends[i + 1].Text - ends[i].Text : 0;
        if (size + own + then >= threshold()) break;
        size += own;
        from = ends[i];
      }
      if (from.Text > begin) {
        if (auto err = write(text.substr(begin, from.Text - begin))) return err;
        if (rows) rowDecidedNext_ = false;
      }
    }
    runPart_.clear();
    runPart_.Type = s.Type;
    runPart_.text().assign(text.substr(from.Text, ends[i].Text - from.Text));
    for (std::size_t k = from.Tokens; k < ends[i].Tokens; ++k) {
      const queryPart::tokenSpan& t = s.Tokens[k];
      runPart_.Tokens.push_back({t.Type, t.Begin - from.Text, t.Size});
    }
    const bool lastOfRun = i + 1 == ends.size();
    const following after = lastOfRun ? next : following{s.Type, ends[i + 1].Text - ends[i].Text};
    if (auto err = addPart(runPart_, after, last && lastOfRun)) return err;
    from = ends[i];
  }
  return std::nullopt;
}

// Writes part S; `next` is what follows it.
MaybeError placement::addPart(queryPart& s, following next, bool last) {
  if (s.Type == queryPartTypeInsertStart) {
    queryPartLastQueryPartTypeInsertStart.assign(s.String());
    insertStartRemembered = true;
  } else if (!isRowContinuation(s.Type)) {
    insertStartRemembered = false;
  }
  if (s.Type == queryPartTypeUseQuery) {
    queryPartLastUse = s.ClientCommand ? asCommandLine(s) : asPreambleStatement(s);
  }

  // Where S goes: a new file when it does not fit; an INSERT head also when its first row would
  // not fit after it, so that the head begins the new file instead of ending this one — unless
  // this one ends with a head already, which a broken dump's second head must not leave bare.
  const std::uint64_t size = files_.empty() ? 0 : files_.back().size;
  bool newFile = !files_.empty() && beginsNewFile(s.Type, s.Size(), size, lastInFile);
  if (rowDecidedNext_) newFile = *rowDecidedNext_;
  const lastPart lastAfterS = lastPartAfter(s, lastInFile);
  if (!newFile && s.Type == queryPartTypeInsertStart && lastInFile != lastPartNone &&
      lastInFile != lastPartInsertStart && willCreateNewFile(s.Size(), next.size)) {
    newFile = true;
  }
  // So does a DROP DATABASE whose next statement would not fit after it.
  if (!newFile && lastAfterS == lastPartDropDatabase && lastInFile == lastPartOther &&
      willCreateNewFile(s.Size(), next.size)) {
    newFile = true;
  }

  // Whether the next part begins a new file after S: then S is the last part of its file, and a
  // row there ends the statement in this file. A row that nothing of its statement follows (the
  // last part, or remains that are no row) ends it too. Only a row's «,» turns into «;»: a head
  // that a broken dump goes on from with a comma («VALUES,») stays as the dump wrote it.
  const std::string preambleText = newFile ? preamble(s) : std::string();
  const std::uint64_t sizeAfterS = (newFile ? preambleText.size() : size) + s.Size();
  const bool nextBeginsNewFile =
      !last && beginsNewFile(next.type, next.size, sizeAfterS, lastAfterS);
  const bool statementEnds = last || !isRowContinuation(next.type);
  if (s.Type == queryPartTypeInsertValue && (nextBeginsNewFile || statementEnds)) {
    s.TerminateStatement();
  }

  if (s.Type == queryPartTypeInsertFinish) {
    if (auto err = finishInserts(s)) return err;
  }
  if (newFile) {
    if (auto err = endFile()) return err;
  }
  if (newFile || files_.empty()) {
    if (auto err = beginFile(preambleText)) return err;
    if (newFile) notePreamble(fileCount() - 1);
  }
  MaybeError err = s.WriteTo([this](std::string_view piece) { return write(piece); });
  lastInFile = lastAfterS;
  rowDecidedNext_.reset();
  if (s.Type == queryPartTypeInsertValue && !statementEnds) rowDecidedNext_ = nextBeginsNewFile;
  // A head may name a temporary table; a row or a clause names none.
  if (!isRowContinuation(s.Type) && (!sessionObjects_.empty() || s.Type == queryPartTypeQuery)) {
    followSessionObjects(s);
  }
  // Rows and heads, the bulk of a dump, change nothing that later files repeat.
  if (s.Type != queryPartTypeInsertValue && s.Type != queryPartTypeInsertStart) {
    remember(s);
    followTransaction(s);
  }
  if (err) return err;

  if (nextBeginsNewFile && s.Type == queryPartTypeInsertValue && !statementEnds) {
    filesEndingWithInserts.push_back({fileCount() - 1, false});
    if (auto holdErr = failed(sink.holdLastByte())) return holdErr;
  }
  if (statementEnds) {
    // The statement is over: its head is not repeated any more, and files that ended inside it
    // wait for no finishing clause.
    insertStartRemembered = false;
    if (!filesEndingWithInserts.empty()) {
      if (auto releaseErr = releaseHeldFiles()) return releaseErr;
    }
  }
  return std::nullopt;
}

MaybeError placement::releaseHeldFiles() {
  if (filesEndingWithInserts.empty()) return std::nullopt;
  // Their «;» stays; those that ended inside a transaction commit it after that «;».
  for (const heldFile& f : filesEndingWithInserts) {
    if (!f.commit) continue;
    const std::string text = ";\n" + commitLine();
    if (auto err = failed(sink.replaceHeldByte(f.number, text))) return err;
    files_[static_cast<std::size_t>(f.number)].size += text.size() - 1;
  }
  filesEndingWithInserts.clear();
  return failed(sink.releaseHeldBytes());
}

MaybeError placement::finishInserts(const queryPart& qp) {
  if (qp.Type != queryPartTypeInsertFinish) return std::nullopt;
  // The files end with the «;» that closed their last row: the clause goes in its place.
  const std::string clause = "\n" + qp.String();
  while (!filesEndingWithInserts.empty()) {
    const heldFile held = filesEndingWithInserts.front();
    std::string text = clause;
    if (held.commit) text += (text.back() == '\n' ? "" : "\n") + commitLine();
    if (auto err = failed(sink.replaceHeldByte(held.number, text))) return err;
    fileRecord& f = files_[static_cast<std::size_t>(held.number)];
    f.size += text.size() - 1;
    f.clauseBytes = qp.Size();
    // A file that has its clause is off the list at once.
    filesEndingWithInserts.erase(filesEndingWithInserts.begin());
  }
  // Later statements keep room for a clause as long as this one.
  reserve_ = std::max<std::uint64_t>(reserve_, qp.Size());
  updateThreshold();
  return std::nullopt;
}

}  // namespace halvorix::core
