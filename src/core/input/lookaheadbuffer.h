#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/input/bytesource.h"
#include "errors/error.h"

namespace halvorix::input {

// The input read ahead of a scanner: it hands out the buffered bytes after the read position
// whole, so that a scanner can copy long runs of input in one go and keep every byte exactly as
// it came, and lets it look a few bytes ahead across the end of a read.
//
// The first failure of the byte source ends the input: everything before it is delivered, then
// the end of the input, and `error()` holds the failure.
class LookAheadBuffer {
 public:
  // Bytes asked of the source per read at first. 64 KiB: on a 256 MiB mysqldump-like dump the
  // reading chain ran at 837 MB/s with 4 KiB blocks and at 1286 MB/s with 64 KiB
  // (bench/readingchain_bench.cpp).
  static constexpr std::size_t readBufferSize = 64 * 1024;
  // Once an input has given `growAfter` bytes, its reads grow to `largeReadBufferSize`: a sixteenth
  // of the system calls, and of the rows cut by a buffer's end that are looked at twice. With the
  // part files written in the background, 1 GiB of long escaped strings then split in 0.47 s
  // instead of 0.52 s. Small inputs keep the small buffer: a megabyte allocated for every input
  // made each fuzzing run three times slower under the address sanitizer.
  static constexpr std::size_t largeReadBufferSize = 1024 * 1024;
  static constexpr std::size_t growAfter = 1024 * 1024;
  // How far `peekByte` can look ahead of the read position.
  static constexpr std::size_t maxByteLookAhead = 64;

  explicit LookAheadBuffer(ByteSource& source);
  LookAheadBuffer(const LookAheadBuffer&) = delete;
  LookAheadBuffer& operator=(const LookAheadBuffer&) = delete;

  // The first failure of the byte source, if there was one.
  const MaybeError& error() const noexcept { return err_; }

  // The bytes buffered after the read position; refills the buffer when it is empty. Empty only
  // at the end of the input (or at the source's failure).
  std::string_view available() {
    if (pos_ == end_) fill(1);
    return {base_ + pos_, end_ - pos_};
  }
  // Consumes n bytes of what `available` or `peekByte` showed.
  void consume(std::size_t n) noexcept { pos_ += n; }
  // The byte k positions after the read position (k < maxByteLookAhead), or -1 past the end.
  int peekByte(std::size_t k) {
    if (pos_ + k >= end_ && !fill(k + 1)) return -1;
    return static_cast<unsigned char>(base_[pos_ + k]);
  }
  // The bytes after the read position, at least `n` of them unless the input ends first, however
  // large `n` is: past what a read holds, the buffer grows (and a lent block is copied) to hold
  // them, so that a rule that must see a whole line sees the same bytes however the input comes
  // in pieces. For the rare long look; `peekByte` stays the way to look a few bytes ahead.
  std::string_view lookAhead(std::size_t n) {
    if (end_ - pos_ < n) fillLong(n);
    return {base_ + pos_, end_ - pos_};
  }

 private:
  // Makes at least `want` bytes available after the read position, unless the input ends first.
  // Returns whether they are.
  bool fill(std::size_t want);
  // The same from a source that lends its blocks.
  bool fillLent(std::size_t want);
  // `fill` for any `want`: grows buf_ to hold it, and copies lent blocks into it.
  void fillLong(std::size_t want);
  // After a read of `n` bytes that came with `err`: a failure, or nothing, ends the input.
  void noteEnd(std::size_t n, MaybeError& err);

  ByteSource& source_;
  const bool lends_;             // the source lends its blocks: buf_ holds only a long look-ahead
  std::unique_ptr<char[]> buf_;  // capacity_ bytes
  std::size_t capacity_;         // a read buffer size + maxByteLookAhead, or a long look-ahead's
  char* base_;                   // buf_, or the block lent last (less the bytes put before it)
  std::size_t pos_ = 0;          // read position in base_
  std::size_t end_ = 0;          // end of the valid bytes in base_
  std::uint64_t given_ = 0;      // bytes the source has given
  bool atEnd_ = false;           // the source reported the end of the input or failed
  MaybeError err_;
};

}  // namespace halvorix::input
