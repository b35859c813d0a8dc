#include "core/input/lookaheadbuffer.h"

#include <algorithm>
#include <cstring>

namespace halvorix::input {

static_assert(lendGap >= LookAheadBuffer::maxByteLookAhead,
              "the bytes still unread fit in front of a lent block");

LookAheadBuffer::LookAheadBuffer(ByteSource& source)
    : source_(source),
      lends_(source.lends()),
      buf_(lends_ ? nullptr : new char[readBufferSize + maxByteLookAhead]),
      capacity_(readBufferSize + maxByteLookAhead),
      base_(buf_.get()) {}

bool LookAheadBuffer::fillLent(std::size_t want) {
  while (end_ - pos_ < want && !atEnd_) {
    LentBlock b = source_.lendBlock();
    if (b.n > 0) {
      // The few bytes still unread go in front of the block; the block they are in stays valid
      // while the next one is lent.
      const std::size_t unread = end_ - pos_;
      if (unread > 0) std::memcpy(b.data - unread, base_ + pos_, unread);
      base_ = b.data - unread;
      pos_ = 0;
      end_ = unread + b.n;
    }
    noteEnd(b.n, b.err);
  }
  return end_ - pos_ >= want;
}

void LookAheadBuffer::noteEnd(std::size_t n, MaybeError& err) {
  if (err) {
    err_ = std::move(err);
    atEnd_ = true;
  } else if (n == 0) {
    atEnd_ = true;
  }
}

bool LookAheadBuffer::fill(std::size_t want) {
  if (end_ - pos_ >= want) return true;
  if (atEnd_) return false;
  if (lends_) return fillLent(want);
  if (given_ >= growAfter && capacity_ < largeReadBufferSize) {
    // A large input: from here on it is read a megabyte at a time.
    std::unique_ptr<char[]> large(new char[largeReadBufferSize + maxByteLookAhead]);
    std::memcpy(large.get(), base_ + pos_, end_ - pos_);
    buf_ = std::move(large);
    base_ = buf_.get();
    capacity_ = largeReadBufferSize + maxByteLookAhead;
    end_ -= pos_;
    pos_ = 0;
  } else if (pos_ > 0) {
    // Keep the few bytes still unread at the front; `want` is small, so this moves little.
    std::memmove(base_, base_ + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  while (end_ - pos_ < want && !atEnd_) {
    ReadResult r = source_.readSome(base_ + end_, capacity_ - end_);
    end_ += r.n;
    given_ += r.n;
    noteEnd(r.n, r.err);
  }
  return end_ - pos_ >= want;
}

void LookAheadBuffer::fillLong(std::size_t want) {
  if (want <= maxByteLookAhead) {
    fill(want);
    return;
  }
  const std::size_t unread = end_ - pos_;
  if (buf_ == nullptr || base_ != buf_.get() || want > capacity_) {
    // A buffer of our own that holds `want` bytes, with the unread ones at its front.
    const std::size_t capacity = std::max(want, lends_ ? 0 : capacity_) + maxByteLookAhead;
    std::unique_ptr<char[]> own(new char[capacity]);
    std::memcpy(own.get(), base_ + pos_, unread);
    buf_ = std::move(own);
    capacity_ = capacity;
  } else if (pos_ > 0) {
    std::memmove(buf_.get(), base_ + pos_, unread);
  }
  base_ = buf_.get();
  pos_ = 0;
  end_ = unread;
  if (!lends_) {
    fill(want);
    return;
  }
  // Lent blocks are copied behind the bytes held, the buffer growing as they come.
  while (end_ < want && !atEnd_) {
    LentBlock b = source_.lendBlock();
    if (end_ + b.n > capacity_) {
      const std::size_t capacity = std::max(2 * capacity_, end_ + b.n + maxByteLookAhead);
      std::unique_ptr<char[]> larger(new char[capacity]);
      std::memcpy(larger.get(), buf_.get(), end_);
      buf_ = std::move(larger);
      base_ = buf_.get();
      capacity_ = capacity;
    }
    if (b.n > 0) std::memcpy(base_ + end_, b.data, b.n);
    end_ += b.n;
    noteEnd(b.n, b.err);
  }
}

}  // namespace halvorix::input
