/*
 * Keeps a part's memory bounded while its offsets go on counting the whole text. As a part grows,
 * holdLittle thins its token spans and has spill move the middle of the text to a temporary file;
 * literal and textFrom then see only the head and tail, and writeSpilled joins head, file and tail
 * again. A failure to create or write the file is stored with it and surfaces only when the part
 * is written out.
 */
#include "core/sql/querypart.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "errors/systemerror.h"

namespace halvorix::sql {

namespace {

// The default errnum is evaluated at each call, so such a call must come before anything else can
// change errno.
Error spillError(const char* op, const std::string& dir, int errnum = errno) {
  return Error(Errc::Io, "can't " + std::string(op) + " a temporary file in " + dir +
                             " for a statement too long to hold in memory (" +
                             systemReason(errnum) +
                             "): free space there, or split into another target folder");
}

}  // namespace

void QueryPart::terminateStatement() {
  if (copy) {
    // A second call adds nothing, as the first left a Terminator last.
    if (tokens.empty() || tokens.back().type == TokenType::Terminator) return;
    append(TokenType::Terminator, std::string_view(text_).ends_with("\r\n") ? "\\.\r\n" : "\\.\n");
    return;
  }
  if (tokens.empty() || tokens.back().type != TokenType::Comma) return;
  TokenSpan& last = tokens.back();
  last.type = TokenType::Terminator;
  text_[held(last.begin)] = ';';  // a comma token is the single byte «,», always held
}

std::string_view QueryPart::literal(std::size_t i) const {
  const TokenSpan& t = tokens[i];
  std::size_t b = held(t.begin);
  std::size_t e = held(t.begin + t.size);
  // An end that fell in the middle is clamped to the gap: a token wholly in there reads as empty,
  // one reaching into the tail as its held bytes only.
  if (b == std::string::npos) b = gap_;
  if (e == std::string::npos) e = gap_;
  return std::string_view(text_).substr(b, e - b);
}

std::string_view QueryPart::textFrom(std::size_t begin) const {
  const std::size_t b = held(begin);
  return std::string_view(text_).substr(b == std::string::npos ? gap_ : std::min(b, text_.size()));
}

void QueryPart::dropSpill() noexcept {
  spill_.reset();
  gap_ = 0;
  spilled_ = 0;
}

bool QueryPart::holdLittle(const std::string& folder) {
  // Parts that are repeated in preambles or copied into earlier files are held whole.
  if (type != QueryPartType::Statement && type != QueryPartType::Row) return false;
  if (tokens.size() > heldTokenLimit) {
    // Nothing reads the spans between the first and the last few of a long statement.
    constexpr std::ptrdiff_t keep = 16;
    // 65,537 spans shrink to 32, so token indices taken earlier no longer hold.
    tokens.erase(tokens.begin() + keep, tokens.end() - keep);
  }
  return text_.size() >= heldTextLimit && spill(folder);
}

bool QueryPart::spill(const std::string& folder) {
  // The gap stays put after the first spill: later ones cut from the same place, old tail first,
  // so the file remains in text order.
  if (spilled_ == 0) gap_ = keptHead;
  // With 4,194,304 bytes held, the first spill moves 4,124,672 and leaves 69,632.
  const std::size_t n = text_.size() - keptTail - gap_;
  if (!spill_) spill_ = std::make_shared<SpillFile>();
  MaybeError& err = spill_->err;
  std::string& dir = spill_->folder;
  if (!err && !spill_->file.isOpen()) {
    dir = folder;
    if (!spill_->file.create(dir)) err = spillError("create", dir);
  }
  if (!err) {
    if (const int e =
            spill_->file.writeAt(text_.data() + gap_, n, static_cast<std::int64_t>(spilled_))) {
      err = spillError("write", dir, e);
    }
  }
  // After a failure the bytes are dropped: the part reports the failure when it is written.
  text_.erase(gap_, n);
  // Counted even after a failed write, so that size() and later offsets stay right.
  spilled_ += n;
  // Spans wholly inside the middle are of no use any more.
  std::size_t first = 0;
  while (first < tokens.size() && tokens[first].begin + tokens[first].size <= gap_) ++first;
  // A token that begins in the head but ends in the middle goes too; one that reaches into the
  // tail stays.
  std::size_t last = first;
  while (last < tokens.size() && tokens[last].begin + tokens[last].size <= gap_ + spilled_) ++last;
  tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(first),
               tokens.begin() + static_cast<std::ptrdiff_t>(last));
  return true;
}

MaybeError QueryPart::writeSpilled(const std::function<MaybeError(std::string_view)>& write) const {
  // Checked before any output, so a part with lost bytes is not written in pieces.
  if (spill_->err) return spill_->err;
  if (auto err = write(std::string_view(text_).substr(0, gap_))) return err;
  constexpr std::size_t chunk = 1024 * 1024;
  const std::unique_ptr<char[]> buf(new char[chunk]);
  for (std::size_t done = 0; done < spilled_;) {
    const std::size_t n = std::min(chunk, spilled_ - done);
    if (const int e = spill_->file.readAt(buf.get(), n, static_cast<std::int64_t>(done))) {
      return spillError("read", spill_->folder, e);
    }
    if (auto err = write(std::string_view(buf.get(), n))) return err;
    done += n;
  }
  return write(std::string_view(text_).substr(gap_));
}

}  // namespace halvorix::sql
