#include "core/output/gzippartsink.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "core/output/fastdeflater.h"
#include "core/output/usablecores.h"
#include "platform/files.h"

namespace halvorix::output {

namespace {

// No more deflating threads than this, however many cores: each keeps about 1.5 MiB (libdeflate's
// two compressors, zlib's stream, a block's worth of output), and the blocks in flight two more
// buffers each.
constexpr unsigned maxThreads = 16;
// Jobs beside the threads: the block being filled, and blocks queued while every thread is busy.
constexpr std::size_t spareJobs = 6;

// zlib or libdeflate failed on a part's text, which only a lack of memory makes them do.
Error compressorError(const std::string& name) {
  return Error(Errc::Io,
               "can't compress " + name + " (the compressor failed): split again, or without gzip");
}

// The smallest block close to the maximum; the text held when the size is settled goes to the
// pool in two blocks when it is at least twice this. Smaller blocks near the end of each file cost
// 0.05-0.08% more compressed bytes on the benchmark shapes, and a settling then waits for a short
// block, not for a 128 KiB one that keeps one core busy while the other has nothing to do.
constexpr std::size_t minSplitBlock = 16 * 1024;
// Blocks of at least this much text are deflated by libdeflate, without a dictionary (see the
// constructor); smaller ones, near the maximum, by zlib with the 32 KiB before them as theirs.
// Far from the maximum a block is a third of the room left, up to blockSize, while that is at
// least fastBlock; closer, an eighth of it, at least minSplitBlock. Blocks of 128 KiB to libdeflate
// made the 2 MB parts of shape B (long escaped strings) 1.017 of gzip -6 of the whole dump; of
// 256 KiB and more, 1.010.
constexpr std::size_t fastBlock = 256 * 1024;
constexpr std::uint64_t fastShare = 3;
constexpr std::uint64_t slowShare = 8;
// A filling block shorter than this many of the least settlings is not cut while waiting for the
// sizes of the blocks before it can still win room. 64 KiB files of the benchmark shapes A and C:
// 87 and 74 files where cutting first made 89 and 76; at 2 MB the main thread waits for sizes
// 0.12 s of 256 MiB of shape B, where at every short filling block it waited 0.45 s.
constexpr std::uint64_t shortFillingSettles = 8;

// A gzip member's header: deflate, no name, no time (so the same dump gives the same bytes), Unix.
constexpr char gzipHeader[] = {'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', '\0', '\x03'};
constexpr std::uint64_t headerSize = sizeof gzipHeader;

// Bounds on what deflate can still add. zlib ends a block after at most 16383 symbols, each of at
// least one input byte, and never writes a block larger than stored: its bytes plus 3 header bits,
// up to 7 padding bits and 4 length bytes, taken here as 8 bytes a block.
constexpr std::uint64_t blockInput = 16383;
constexpr std::uint64_t blockOverhead = 8;
// The ending: the sync flush of a file that waits (5 bytes), the block that later ends it (6),
// or the empty final block (2), and the trailer (8), rounded up.
constexpr std::uint64_t endAllowance = 24;

// The empty stored block of a sync flush: 3 header bits, up to 7 padding bits and 4 length bytes.
constexpr std::uint64_t syncFlushSize = 6;

std::uint64_t boundOfDeflated(std::uint64_t bytes) {
  return bytes + (bytes + blockInput - 1) / blockInput * blockOverhead;
}

// Of a block given to the pool: its blocks of deflate and the sync flush that ends it (or the
// final block, which is smaller).
std::uint64_t boundOfBlock(std::uint64_t bytes, bool fast) {
  return fast ? FastDeflater::bound(bytes) : boundOfDeflated(bytes) + syncFlushSize;
}

// Whether a block of `bytes` is deflated by libdeflate, without a dictionary.
bool isFast(std::size_t bytes) { return bytes >= fastBlock; }

// The gzip trailer: the text's CRC and length, least significant byte first.
void putTrailer(char (&trailer)[8], std::uint32_t crc, std::uint32_t length) {
  for (int i = 0; i < 4; ++i) {
    trailer[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    trailer[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
}

// Reads until `size` bytes or the end; nothing when reading fails.
std::optional<std::size_t> readFull(int fd, char* to, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    const std::int64_t n = platform::readFrom(fd, to + got, size - got);
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

const Bytef* bytes(std::string_view text) { return reinterpret_cast<const Bytef*>(text.data()); }

}  // namespace

// The level, measured with zlib 1.2.13 on 64 MiB of each benchmark shape (deflate alone, CPU
// time on a busy 2-core machine), ratio and MiB/s for shapes A / B / C:
//   level 1: 2.70 / 3.60 / 3.21 at 70 / 86 / 78     level 4: 3.00 / 3.93 / 3.57 at 43 / 56 / 52
//   level 5: 3.10 / 4.00 / 3.68 at 30 / 40 / 40     level 6: 3.13 / 4.08 / 3.71 at 24 / 23 / 31
//   level 9: 3.16 / 4.09 / 3.75 at 15 / 23 / 20
// Level 6 gives 14% fewer parts than level 1 and is within 1% of level 9: a part saved is an
// upload saved, which outweighs the seconds of compressing.
//
// Two deflates, each where it is best. libdeflate's level N deflates 1.8 times as fast a core as
// zlib's (A / B / C of 64 MiB: 1.1 / 1.5 / 1.0 s against 2.0 / 2.2 / 1.8 s) and is as small or
// smaller on pieces of 512 KiB (0.997 / 1.008 / 0.997 of gzip -6 of the whole dump), but it has no
// dictionary: pieces of 128 KiB come out 3% larger, of 64 KiB 7%. So the large blocks, far from
// the maximum, go to libdeflate, joined into the stream by FastDeflater, and the small ones close
// to it to zlib with their 32 KiB dictionary. On 256 MiB dumps cut at 2 MB, about half the text is
// in large blocks: the parts together took 15-25% less processor time than with zlib alone, at
// 0.998 of gzip -6 of the whole dump. isa-l's igzip is four times faster than zlib, but its best
// level is 6-7% larger than zlib's level 6; zlib-ng is not in Debian 12.
GzipPartSink::GzipPartSink(std::function<std::string(std::int64_t)> fileName,
                           std::uint64_t maxFileSize, std::uint64_t reserve, int level,
                           FileFolder* folder)
    : fileName_(std::move(fileName)),
      maxFileSize_(maxFileSize),
      room_(maxFileSize > reserve ? maxFileSize - reserve : 1),
      level_(level),
      folder_(folder) {}

GzipPartSink::~GzipPartSink() = default;

MaybeError GzipPartSink::failed(MaybeError err, std::int64_t file) {
  if (!err) return err;
  if (file < 0) {
    // The file being written, or the one before it, which its writer may still have closed.
    file = writing_ < 0                                                       ? fileNumber_ - 1
           : writing_ >= 1 && current_.failedFile() == fileName(writing_ - 1) ? writing_ - 1
                                                                              : writing_;
  }
  failedFile_ = std::min(failedFile_, file);
  if (!failure_) failure_ = err;
  return err;
}

split::PartSink::Removed GzipPartSink::removeFrom(std::int64_t number) {
  const std::int64_t first =
      std::clamp<std::int64_t>(std::min(number, failedFile_), 0, fileNumber_);
  Removed removed{first};
  for (std::int64_t n = first; n < fileNumber_; ++n) {
    // Those before the one being written were closed whole; that one may not have been created,
    // and those after it, whose blocks were still in flight, never were.
    if (n > writing_) break;
    if (n == writing_ && !(current_.created() && current_.path() == fileName(n))) continue;
    if (removeFileIn(folder_, fileName(n)) != 0) continue;
    if (removed.first < 0) removed.first = n;
    removed.last = n;
  }
  return removed;
}

MaybeError GzipPartSink::beginFile(std::string_view preamble) {
  if (failure_) return failure_;
  // A file that could not be written whole ends the run: no further file is begun.
  if (open_) {
    if (auto err = failed(endCurrent())) return err;
  }
  if (!pool_) {
    const unsigned threads = std::clamp(usableCores(), 1u, maxThreads);
    for (std::size_t i = 0; i < threads + spareJobs; ++i) {
      jobs_.push_back(std::make_unique<DeflatePool::Job>(blockSize));
      free_.push_back(jobs_.back().get());
    }
    filling_ = free_.back();
    free_.pop_back();
    pool_ = std::make_unique<DeflatePool>(level_, threads);
  }
  ++fileNumber_;
  open_ = true;
  held_ = false;
  filling_->dictionaryBytes = 0;
  filling_->size = 0;
  blocks_.clear();
  firstStored_ = 0;
  firstQuick_ = 0;
  blocksBound_ = 0;
  knownBound_ = 0;
  quickBounds_[0] = quickBounds_[1] = 0;
  blocksText_ = 0;
  largestAppend_ = 0;
  // The file is created, and its header written, with its first block.
  return append(preamble);
}

MaybeError GzipPartSink::writeOldest() {
  const InFlight oldest = inFlight_.front();
  inFlight_.pop_front();
  free_.push_back(oldest.job);
  DeflatePool::Job& job = *oldest.job;
  pool_->wait(job);
  if (open_ && oldest.file == fileNumber_ - 1) {
    Block& block = blocks_[oldest.block];
    block.written = true;
    block.job = nullptr;
    block.quickBound = job.quickBound;
    block.size = job.failed ? 0 : job.deflated().size();
  }
  if (failure_) return failure_;
  if (job.failed) {
    return failed(compressorError(fileName(oldest.file)), oldest.file);
  }
  if (writing_ != oldest.file) {
    // The file before it was ended when its last block was written: the files go to disk in
    // order, and a file whose writing failed ends the run before the next one is created.
    writing_ = oldest.file;
    crc_ = 0;
    length_ = 0;
    if (auto err = failed(current_.create(fileName(writing_), folder_))) return err;
    if (auto err = failed(current_.write({gzipHeader, sizeof gzipHeader}))) return err;
  }
  crc_ = static_cast<std::uint32_t>(crc32_combine(crc_, job.crc, static_cast<z_off_t>(job.size)));
  length_ += static_cast<std::uint32_t>(job.size);
  if (auto err = failed(current_.write(job.deflated()))) return err;
  if (oldest.endsFile) return failed(endWrittenFile(oldest));
  return std::nullopt;
}

MaybeError GzipPartSink::endWrittenFile(const InFlight& last) {
  if (last.held) {
    // It ends with its «;» now, still open: whole on disk, as when no clause comes (its statement
    // may have ended while the file was in flight). A clause that comes takes the ending's place.
    const std::uint64_t before = current_.bytesWritten();
    if (auto err = finishStream(current_, fileName(last.file), std::string_view(&last.heldByte, 1),
                                crc_, length_)) {
      return err;
    }
    if (!last.released) {
      waiting_.push_back({last.file, crc_, length_, last.heldByte,
                          static_cast<std::int64_t>(current_.bytesWritten() - before)});
    }
  } else {
    char trailer[8];
    putTrailer(trailer, crc_, length_);
    if (auto err = current_.write({trailer, sizeof trailer})) return err;
  }
  // Written and closed on the part file's writer while the next file fills: a failure comes with
  // the next file's first bytes, or from finish.
  return current_.closeInBackground();
}

MaybeError GzipPartSink::writeThrough(std::int64_t number) {
  while (!inFlight_.empty() && inFlight_.front().file <= number) {
    if (auto err = writeOldest()) return err;
  }
  return failure_;
}

MaybeError GzipPartSink::submitFilling(std::size_t keep, bool last, bool bounded) {
  DeflatePool::Job& job = *filling_;
  if (free_.empty()) {
    if (auto err = writeOldest()) return err;
  }
  DeflatePool::Job& next = *free_.back();
  free_.pop_back();
  const std::size_t given = job.size - keep;
  // The next block's dictionary is the end of this block's dictionary and text, which lie
  // together in its buffer.
  next.dictionaryBytes = std::min(DeflatePool::dictionarySize, job.dictionaryBytes + given);
  std::memcpy(next.dictionary(), job.text() + given - next.dictionaryBytes, next.dictionaryBytes);
  std::memcpy(next.text(), job.text() + given, keep);
  next.size = keep;
  filling_ = &next;
  job.size = given;
  job.last = last;
  job.fast = isFast(given);
  job.bounded = bounded;
  const std::uint64_t stored = boundOfBlock(given, job.fast);
  inFlight_.push_back({&job, fileNumber_ - 1, blocks_.size()});
  blocks_.push_back({&job, stored, bounded, job.fast});
  blocksBound_ += stored;
  blocksText_ += given;
  pool_->submit(job);
  return std::nullopt;
}

MaybeError GzipPartSink::append(std::string_view text) {
  if (failure_) return failure_;
  if (!open_) return failed(Error("write: no part file is open"));
  if (text.empty()) return std::nullopt;
  held_ = false;
  largestAppend_ = std::max<std::uint64_t>(largestAppend_, text.size());
  while (!text.empty()) {
    // A full block goes once more text comes: its last byte is then not the file's. Close to the
    // maximum the blocks get smaller, so that a wait for a block's size is not a wait for one
    // long block on one core. What is left is counted without the blocks still counted stored.
    const std::uint64_t left = room() > knownBound_ ? room() - knownBound_ : 0;
    const std::size_t full =
        left / fastShare >= fastBlock
            ? static_cast<std::size_t>(std::min<std::uint64_t>(left / fastShare, blockSize))
            : std::clamp<std::size_t>(left / slowShare, minSplitBlock, fastBlock - 1);
    if (filling_->size >= full) {
      if (auto err = submitFilling(0, false, true)) return err;
    }
    const std::size_t n = std::min(text.size(), blockSize - filling_->size);
    std::memcpy(filling_->text() + filling_->size, text.data(), n);
    filling_->size += n;
    text.remove_prefix(n);
  }

  // Settle when what is held, counted at its bound, with the next two parts would reach the room
  // left: the placement decides about the part after next when it writes the next one, by the
  // size reported now. The parts are guessed as large as the largest so far. No settling for less
  // than a small block, whose overhead would cost more than it saves.
  const std::uint64_t lookAhead = std::min(2 * largestAppend_, maxFileSize_ / 16);
  if (blocksText_ + filling_->size >= minSettle() && heldBound() + lookAhead >= room()) {
    return settle(lookAhead);
  }
  return std::nullopt;
}

std::uint64_t GzipPartSink::minSettle() const noexcept {
  return std::clamp<std::uint64_t>(maxFileSize_ / 128, 512, 16 * 1024);
}

std::uint64_t GzipPartSink::room() const noexcept {
  // Below the size the placement fills the file to, and at least 1,000 bytes below the maximum,
  // the sizes are settled before the placement cuts by them. Settled only 128 bytes below
  // (PostgreSQL's reserve, where the placement cut), the PostgreSQL sample at 4,096 B made 2,537
  // gzip parts instead of 1,222: the placement cut by bounds the sink had not settled yet.
  constexpr std::uint64_t settleAhead = 1000;
  const std::uint64_t ahead = maxFileSize_ > settleAhead ? maxFileSize_ - settleAhead : 1;
  const std::uint64_t limit = std::min(room_, ahead);
  const std::uint64_t used = headerSize + endAllowance;
  return limit > used ? limit - used : 0;
}

std::uint64_t GzipPartSink::heldBound() const noexcept {
  // Given to the pool now, the filling block would be of its size's kind, or one byte shorter.
  const std::size_t size = filling_->size;
  const std::uint64_t filling = isFast(size)
                                    ? std::max(boundOfBlock(size, false), boundOfBlock(size, true))
                                    : boundOfBlock(size, false);
  return blocksBound_ + filling;
}

void GzipPartSink::lookAtQuickBound(Block& block) {
  if (!block.written) {
    pool_->waitForBound(*block.job);
    block.quickBound = block.job->quickBound;
  }
  block.known = Known::QuickBound;
  if (block.quickBound > 0 && block.quickBound < block.bound) {
    blocksBound_ -= block.bound - block.quickBound;
    block.bound = block.quickBound;
  }
  quickBounds_[block.fast] += block.bound;
}

void GzipPartSink::lookAtSize(Block& block) {
  if (!block.written) {
    pool_->wait(*block.job);
    block.size = block.job->failed ? 0 : block.job->deflated().size();
  }
  if (block.known == Known::QuickBound) {
    quickBounds_[block.fast] -= block.bound;
    boundedQuick_[block.fast] += block.bound;
    boundedSize_[block.fast] += std::min(block.size, block.bound);
  }
  block.known = Known::Size;
  // A block that failed keeps its bound: the failure is told when it is written.
  if (block.size > 0 && block.size < block.bound) {
    blocksBound_ -= block.bound - block.size;
    block.bound = block.size;
  }
  knownBound_ += block.bound;
}

bool GzipPartSink::sizesWorthWaitingFor() const noexcept {
  // What the quick bounds overstate, by what they overstated so far in the run (before any is
  // known, a tenth for libdeflate's blocks, as on shape A, and a quarter for zlib's), against a
  // 1024th of the maximum: waiting for less loses a little of the file's fill, and gains the next
  // file a head start while these are deflated. A 128th left 64 KiB files of the benchmark shapes
  // 1% emptier (median fill 96.8% against 97.8%); on 2 MB files of shape B a 1024th waits 0.1 s
  // more in all of 256 MiB, and makes 32 files of 33.
  std::uint64_t over = 0;
  for (const int fast : {0, 1}) {
    const std::uint64_t bounds = quickBounds_[fast];
    const std::uint64_t quick = boundedQuick_[fast];
    over += quick > 0 ? bounds * (quick - boundedSize_[fast]) / quick : bounds / (fast ? 10 : 4);
  }
  return over >= maxFileSize_ / 1024;
}

MaybeError GzipPartSink::settle(std::uint64_t lookAhead) {
  // The oldest blocks first, which are the likeliest done, and only as far as it takes: the
  // younger ones go on deflating meanwhile.
  while (heldBound() + lookAhead >= room()) {
    if (firstStored_ < blocks_.size()) {
      Block& block = blocks_[firstStored_++];
      if (block.bounded) {
        lookAtQuickBound(block);
      } else {
        lookAtSize(block);
      }
      continue;
    }
    // Then, while the filling block is short, the sizes of the blocks counted at their quick
    // bound: cut at every settling, a short block would be a row or two, each block with its own
    // code tables and flush (70 blocks to a 64 KiB file, 1.6% more compressed bytes).
    const bool shortFilling = filling_->size < shortFillingSettles * minSettle();
    if (shortFilling && lookAtNextSize()) continue;
    // Then the filling block but its last byte, in two blocks when it is long, so that two
    // threads work on it.
    const std::size_t rest = filling_->size > 0 ? filling_->size - 1 : 0;
    if (rest >= minSettle()) {
      if (rest >= 2 * minSplitBlock) {
        if (auto err = submitFilling(filling_->size - rest / 2, false, true)) return err;
      }
      if (auto err = submitFilling(1, false, true)) return err;
      continue;
    }
    if (!shortFilling && lookAtNextSize()) continue;
    break;
  }
  return failure_;
}

bool GzipPartSink::lookAtNextSize() {
  while (firstQuick_ < firstStored_ && blocks_[firstQuick_].known != Known::QuickBound) {
    ++firstQuick_;
  }
  if (firstQuick_ >= firstStored_ || !sizesWorthWaitingFor()) return false;
  lookAtSize(blocks_[firstQuick_++]);
  return true;
}

std::uint64_t GzipPartSink::fileSize() const {
  if (!open_) return 0;
  return headerSize + heldBound() + endAllowance;
}

MaybeError GzipPartSink::holdLastByte() {
  if (failure_) return failure_;
  if (!open_ || filling_->size == 0) {
    return failed(Error("hold: the part file has no last byte"));
  }
  held_ = true;
  return std::nullopt;
}

MaybeError GzipPartSink::endCurrent() {
  open_ = false;
  const bool held = held_;
  held_ = false;
  // The file's blocks are written in the background, in order, while the next files fill. The
  // stream stops before a held byte, byte-aligned and without a final block.
  // Its last block is never looked at: the file is decided.
  const char heldByte = held ? filling_->text()[filling_->size - 1] : '\0';
  if (auto err = submitFilling(held ? 1 : 0, !held, false)) return err;
  InFlight& last = inFlight_.back();
  last.endsFile = true;
  last.held = held;
  last.heldByte = heldByte;
  filling_->size = 0;
  return std::nullopt;
}

MaybeError GzipPartSink::finishStream(PartFile& file, const std::string& name,
                                      std::string_view text, std::uint32_t crc,
                                      std::uint32_t length) {
  // Continuing the CRC from the bytes already in the file gives the CRC of the whole text.
  crc = static_cast<std::uint32_t>(crc32_z(crc, bytes(text), text.size()));
  length += static_cast<std::uint32_t>(text.size());
  if (!closer_) closer_ = std::make_unique<Deflater>(level_);
  const auto size = closer_->deflate({}, text, true, closerOut_);
  if (!size) return compressorError(name);
  if (auto err = file.write({reinterpret_cast<const char*>(closerOut_.data()), *size})) return err;
  char trailer[8];
  putTrailer(trailer, crc, length);
  return file.write({trailer, sizeof trailer});
}

MaybeError GzipPartSink::completeWaiting(const WaitingFile& w, std::string_view text) {
  // The file already ends so.
  if (text.size() == 1 && text[0] == w.heldByte) return std::nullopt;
  const std::string name = fileName(w.number);
  PartFile& file = earlier_;
  // The current file's writer may still be writing the file that waits.
  if (auto err = current_.waitForWrites()) return err;
  if (auto err = file.reopenAtEnd(name, w.endingSize, folder_)) return err;
  // Closed also after a failure, as a file of its own would be.
  MaybeError err = finishStream(file, name, text, w.crc, w.length);
  MaybeError closeErr = file.close();
  return err ? err : closeErr;
}

MaybeError GzipPartSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  if (failure_) return failure_;
  if (open_ && held_ && number == fileNumber_ - 1) {
    // The file still open: the text takes the byte's place before anything follows it.
    --filling_->size;
    return append(text);
  }
  // The file's last blocks may still be in flight.
  if (auto err = writeThrough(number)) return err;
  const auto w = std::find_if(waiting_.begin(), waiting_.end(),
                              [&](const WaitingFile& f) { return f.number == number; });
  if (w == waiting_.end()) {
    return failed(Error("part file " + fileName(number) + " does not wait for a clause"));
  }
  const WaitingFile file = *w;
  waiting_.erase(w);  // tried once: a failed completion is not appended to again
  return failed(completeWaiting(file, text), file.number);
}

MaybeError GzipPartSink::releaseHeldBytes() {
  if (failure_) return failure_;
  held_ = false;  // the current file's byte stays in its text
  // Files still in flight keep theirs when their last block is written; those written end with
  // it already.
  for (InFlight& f : inFlight_) f.released = true;
  waiting_.clear();
  return std::nullopt;
}

MaybeError GzipPartSink::finish() {
  // Every file is left a complete gzip member, also after a failure: one still waiting keeps its
  // «;», as when no clause comes, which is how it was written.
  MaybeError err = failure_;
  held_ = false;
  if (open_ && !failure_) {
    MaybeError endErr = failed(endCurrent());
    if (!err) err = std::move(endErr);
  }
  open_ = false;
  if (!failure_) {
    MaybeError writeErr = writeThrough(fileNumber_ - 1);
    if (!err) err = std::move(writeErr);
  }
  MaybeError writeErr = failed(current_.waitForWrites());
  if (!err) err = std::move(writeErr);
  waiting_.clear();
  return err;
}

std::optional<std::uint64_t> gzippedSizeOf(const std::string& path, std::uint64_t limit,
                                           int level) {
  // Deflate shrinks a text at most about 1032 times: a longer file cannot come below the limit.
  constexpr std::uint64_t maxRatio = 1032;
  const int fd =
      platform::openIn(platform::noFolder, path.c_str(), platform::noFollow | platform::dontWait);
  if (fd < 0) return std::nullopt;
  platform::FileStatus st;
  if (platform::statusOf(fd, st) != 0 || st.kind != platform::FileKind::Regular ||
      static_cast<std::uint64_t>(st.size) / maxRatio > limit) {
    platform::closeFile(fd);
    return std::nullopt;
  }
  // The blocks the sink makes of a file that is written whole: full blocks, then the rest as the
  // last one.
  DeflatePool pool(level, 1);
  DeflatePool::Job first(GzipPartSink::blockSize), second(GzipPartSink::blockSize);
  DeflatePool::Job* job = &first;
  DeflatePool::Job* next = &second;
  std::optional<std::size_t> got = readFull(fd, job->text(), GzipPartSink::blockSize);
  job->size = got.value_or(0);
  std::uint64_t size = headerSize + 8;  // the header, and the trailer's CRC and length
  bool ok = got.has_value();
  while (ok && size <= limit) {
    next->dictionaryBytes = std::min(DeflatePool::dictionarySize, job->dictionaryBytes + job->size);
    std::memcpy(next->dictionary(), job->text() + job->size - next->dictionaryBytes,
                next->dictionaryBytes);
    got = readFull(fd, next->text(), GzipPartSink::blockSize);
    next->size = got.value_or(0);
    job->last = next->size == 0;
    job->fast = isFast(job->size);
    pool.submit(*job);
    pool.wait(*job);
    ok = got.has_value() && !job->failed;
    size += job->deflated().size();
    if (job->last) break;
    std::swap(job, next);
  }
  platform::closeFile(fd);
  if (!ok || size > limit) return std::nullopt;
  return size;
}

}  // namespace halvorix::output
