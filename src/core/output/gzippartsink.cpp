#include "core/output/gzippartsink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>

#include "core/split/placement.h"

namespace halvorix::output {

namespace {

// Text gathered before it goes to deflate in one call: fewer calls, and the last byte of the text
// stays out of the stream until it is known not to be held.
constexpr std::size_t stageSize = 64 * 1024;
constexpr std::size_t outSize = 64 * 1024;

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

std::uint64_t boundOfDeflated(std::uint64_t bytes) {
  return bytes + (bytes + blockInput - 1) / blockInput * blockOverhead;
}

const Bytef* bytes(std::string_view text) { return reinterpret_cast<const Bytef*>(text.data()); }

}  // namespace

// One raw deflate stream (the gzip header and trailer are the sink's) and its output buffer.
struct GzipPartSink::deflater {
  explicit deflater(int level) {
    ready = deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~deflater() {
    if (ready) deflateEnd(&z);
  }
  deflater(const deflater&) = delete;
  deflater& operator=(const deflater&) = delete;

  // Compresses `in` with `flush` and writes what comes out to `file`.
  MaybeError run(std::string_view in, int flush, PartFile& file, const std::string& name) {
    if (!ready) return Error("deflate " + name + ": zlib could not start");
    do {
      const std::size_t chunk = std::min<std::size_t>(in.size(), 1u << 30);
      z.next_in = const_cast<Bytef*>(bytes(in));
      z.avail_in = static_cast<uInt>(chunk);
      in.remove_prefix(chunk);
      const int mode = in.empty() ? flush : Z_NO_FLUSH;
      for (;;) {
        z.next_out = out.get();
        z.avail_out = outSize;
        const int rc = deflate(&z, mode);
        const std::size_t n = outSize - z.avail_out;
        if (n > 0) {
          if (auto err = file.write({reinterpret_cast<const char*>(out.get()), n})) return err;
        }
        if (rc == Z_STREAM_END) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
          return Error("deflate " + name + ": " + (z.msg != nullptr ? z.msg : "zlib failed"));
        }
        if (mode != Z_FINISH && z.avail_in == 0 && z.avail_out != 0) break;
      }
    } while (!in.empty());
    return std::nullopt;
  }

  z_stream z{};
  bool ready = false;
  std::unique_ptr<Bytef[]> out{new Bytef[outSize]};
};

// The level, measured with zlib 1.2.13 on 64 MiB of each benchmark shape (deflate alone, CPU
// time on a busy 2-core machine), ratio and MiB/s for shapes A / B / C:
//   level 1: 2.70 / 3.60 / 3.21 at 70 / 86 / 78     level 4: 3.00 / 3.93 / 3.57 at 43 / 56 / 52
//   level 5: 3.10 / 4.00 / 3.68 at 30 / 40 / 40     level 6: 3.13 / 4.08 / 3.71 at 24 / 23 / 31
//   level 9: 3.16 / 4.09 / 3.75 at 15 / 23 / 20
// Level 6 gives 14% fewer parts than level 1 and is within 1% of level 9: a part saved is an
// upload saved, which outweighs the seconds of compressing.
GzipPartSink::GzipPartSink(std::function<std::string(std::int64_t)> fileName,
                           std::uint64_t maxFileSize, int level)
    : fileName_(std::move(fileName)),
      maxFileSize_(maxFileSize),
      level_(level),
      deflater_(std::make_unique<deflater>(level)) {
  staged_.reserve(stageSize);
}

GzipPartSink::~GzipPartSink() = default;

MaybeError GzipPartSink::failed(MaybeError err) {
  if (err && !failure_) failure_ = err;
  return err;
}

MaybeError GzipPartSink::beginFile(std::string_view preamble) {
  if (failure_) return failure_;
  // A file that could not be written whole ends the run here: no further file is begun.
  if (open_) {
    if (auto err = failed(endCurrent())) return err;
  }
  const std::string name = fileName(fileNumber_);
  ++fileNumber_;
  if (auto err = failed(current_.create(name))) return err;
  deflateReset(&deflater_->z);
  open_ = true;
  held_ = false;
  staged_.clear();
  crc_ = 0;
  length_ = 0;
  settled_ = headerSize;
  givenSinceFlush_ = 0;
  largestAppend_ = 0;
  if (auto err = failed(current_.write({gzipHeader, sizeof gzipHeader}))) return err;
  return append(preamble);
}

MaybeError GzipPartSink::feed(std::string_view text, int flush) {
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, bytes(text), text.size()));
  length_ += static_cast<std::uint32_t>(text.size());
  givenSinceFlush_ += text.size();
  return failed(deflater_->run(text, flush, current_, fileName(fileNumber_ - 1)));
}

MaybeError GzipPartSink::append(std::string_view text) {
  if (failure_) return failure_;
  if (!open_) return failed(Error("write: no part file is open"));
  if (text.empty()) return std::nullopt;
  held_ = false;
  largestAppend_ = std::max<std::uint64_t>(largestAppend_, text.size());
  if (staged_.size() + text.size() <= stageSize) {
    staged_.append(text);
  } else {
    if (auto err = feed(staged_, Z_NO_FLUSH)) return err;
    if (auto err = feed(text.substr(0, text.size() - 1), Z_NO_FLUSH)) return err;
    staged_.assign(1, text.back());
  }

  // Flush when the bytes given since the last flush, counted whole, with the next two parts would
  // reach the room left below the least reserve the placement keeps: the placement decides about
  // the part after next when it writes the next one, by the size reported now. The parts are
  // guessed as large as the largest so far. No flush for less than a small block, whose overhead
  // would cost more than it saves.
  const std::uint64_t limit =
      maxFileSize_ > split::clauseReserve ? maxFileSize_ - split::clauseReserve : 1;
  const std::uint64_t minFlush = std::clamp<std::uint64_t>(maxFileSize_ / 128, 512, 16 * 1024);
  const std::uint64_t pending = givenSinceFlush_ + staged_.size();
  const std::uint64_t lookAhead = std::min(2 * largestAppend_, maxFileSize_ / 16);
  const std::uint64_t used = settled_ + endAllowance;
  const std::uint64_t room = limit > used ? limit - used : 0;
  if (pending >= minFlush && boundOfDeflated(pending) + lookAhead >= room) return flushBlock();
  return std::nullopt;
}

// Ends deflate's block over everything staged but the last byte, so that the size so far is exact.
MaybeError GzipPartSink::flushBlock() {
  if (auto err = feed(std::string_view(staged_).substr(0, staged_.size() - 1), Z_BLOCK)) return err;
  staged_.erase(0, staged_.size() - 1);
  unsigned pendingBytes = 0;
  int bits = 0;
  deflatePending(&deflater_->z, &pendingBytes, &bits);
  settled_ = headerSize + deflater_->z.total_out + pendingBytes + (bits > 0 ? 1 : 0);
  givenSinceFlush_ = 0;
  return std::nullopt;
}

std::uint64_t GzipPartSink::fileSize() const {
  if (!open_) return 0;
  return settled_ + boundOfDeflated(givenSinceFlush_ + staged_.size()) + endAllowance;
}

MaybeError GzipPartSink::holdLastByte() {
  if (failure_) return failure_;
  if (!open_ || staged_.empty()) return failed(Error("hold: the part file has no last byte"));
  held_ = true;
  return std::nullopt;
}

MaybeError GzipPartSink::endCurrent() {
  open_ = false;
  if (!held_) {
    return finishStream(*deflater_, current_, fileName(fileNumber_ - 1), staged_, crc_, length_);
  }
  // The stream stops before the held byte, byte-aligned and without a final block.
  const char heldByte = staged_.back();
  staged_.pop_back();
  held_ = false;
  if (auto err = feed(staged_, Z_SYNC_FLUSH)) return err;
  waiting_.push_back({fileNumber_ - 1, crc_, length_, heldByte});
  return current_.close();
}

MaybeError GzipPartSink::finishStream(deflater& d, PartFile& file, const std::string& name,
                                      std::string_view text, std::uint32_t crc,
                                      std::uint32_t length) {
  // Continuing the CRC from the bytes already in the file gives the CRC of the whole text.
  crc = static_cast<std::uint32_t>(crc32_z(crc, bytes(text), text.size()));
  length += static_cast<std::uint32_t>(text.size());
  if (auto err = d.run(text, Z_FINISH, file, name)) return err;
  char trailer[8];
  for (int i = 0; i < 4; ++i) {
    trailer[i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    trailer[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  if (auto err = file.write({trailer, sizeof trailer})) return err;
  return file.close();
}

MaybeError GzipPartSink::completeWaiting(const WaitingFile& w, std::string_view text) {
  const std::string name = fileName(w.number);
  PartFile& file = earlier_;
  if (auto err = file.reopenAtEnd(name, 0)) return err;
  if (!closer_) {
    closer_ = std::make_unique<deflater>(level_);
  } else {
    deflateReset(&closer_->z);
  }
  MaybeError err = finishStream(*closer_, file, name, text, w.crc, w.length);
  if (err) (void)file.close();  // closed also after a failure, as a file of its own would be
  return err;
}

MaybeError GzipPartSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  if (failure_) return failure_;
  if (open_ && held_ && number == fileNumber_ - 1) {
    // The file still open: the text takes the byte's place before anything follows it.
    staged_.pop_back();
    return append(text);
  }
  const auto w = std::find_if(waiting_.begin(), waiting_.end(),
                              [&](const WaitingFile& f) { return f.number == number; });
  if (w == waiting_.end()) {
    return failed(Error("part file " + fileName(number) + " does not wait for a clause"));
  }
  const WaitingFile file = *w;
  waiting_.erase(w);  // tried once: a failed completion is not appended to again
  return failed(completeWaiting(file, text));
}

MaybeError GzipPartSink::releaseHeldBytes() {
  if (failure_) return failure_;
  held_ = false;  // the current file's byte stays in its text
  while (!waiting_.empty()) {
    const WaitingFile file = waiting_.front();
    waiting_.pop_front();
    if (auto err = failed(completeWaiting(file, std::string_view(&file.heldByte, 1)))) return err;
  }
  return std::nullopt;
}

MaybeError GzipPartSink::finish() {
  // Every file is left a complete gzip member, also after a failure: one still waiting keeps its
  // «;», as when no clause comes.
  MaybeError err = failure_;
  held_ = false;
  if (open_) {
    MaybeError endErr = endCurrent();
    if (!err) err = std::move(endErr);
  }
  while (!waiting_.empty()) {
    const WaitingFile file = waiting_.front();
    waiting_.pop_front();
    MaybeError waitErr = completeWaiting(file, std::string_view(&file.heldByte, 1));
    if (!err) err = std::move(waitErr);
  }
  return err;
}

std::optional<std::uint64_t> gzippedSizeOf(const std::string& path, std::uint64_t limit,
                                           int level) {
  // Deflate shrinks a text at most about 1032 times: a longer file cannot come below the limit.
  constexpr std::uint64_t maxRatio = 1032;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  z_stream z{};
  const bool ready = ::fstat(fd, &st) == 0 &&
                     static_cast<std::uint64_t>(st.st_size) / maxRatio <= limit &&
                     deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  if (!ready) {
    ::close(fd);
    return std::nullopt;
  }
  constexpr std::size_t chunk = 1 << 20;
  const std::unique_ptr<Bytef[]> in(new Bytef[chunk]);
  const std::unique_ptr<Bytef[]> out(new Bytef[outSize]);
  std::uint64_t size = headerSize + 8;  // the header, and the trailer's CRC and length
  bool ok = true;
  int rc = Z_OK;
  while (ok && rc != Z_STREAM_END && size <= limit) {
    const ssize_t n = ::read(fd, in.get(), chunk);
    if (n < 0 && errno == EINTR) continue;
    ok = n >= 0;
    z.next_in = in.get();
    z.avail_in = static_cast<uInt>(std::max<ssize_t>(n, 0));
    const int flush = n == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.get();
      z.avail_out = outSize;
      rc = deflate(&z, flush);
      size += outSize - z.avail_out;
    } while (ok && z.avail_out == 0 && rc != Z_STREAM_END);
  }
  deflateEnd(&z);
  ::close(fd);
  if (!ok || size > limit) return std::nullopt;
  return size;
}

}  // namespace halvorix::output
