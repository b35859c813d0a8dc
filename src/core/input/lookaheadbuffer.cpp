#include "core/input/lookaheadbuffer.h"

#include <cstring>

namespace halvorix::input {

static_assert(lendGap >= LookAheadBuffer::maxByteLookAhead,
              "the bytes still unread fit in front of a lent block");

LookAheadBuffer::LookAheadBuffer(ByteSource& source)
    : source_(source),
      lends_(source.lends()),
      buf_(lends_ ? nullptr : new char[readBufferSize + maxByteLookAhead]),
      capacity_(readBufferSize + maxByteLookAhead),
      base_(buf_.get()),
      front_(8) {}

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

LookAheadBuffer::Entry LookAheadBuffer::decode() {
  Entry e;
  if (end_ - pos_ < 4) fill(4);
  const std::size_t avail = end_ - pos_;
  if (avail == 0) return e;  // runeEOF
  const auto* p = reinterpret_cast<const unsigned char*>(base_ + pos_);
  const unsigned char b0 = p[0];
  auto cont = [&](std::size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return i < avail && p[i] >= lo && p[i] <= hi;
  };
  std::uint8_t len = 1;
  rune r = runeError;
  if (b0 < 0x80) {
    r = b0;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (cont(1)) {
      len = 2;
      r = ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
    if (cont(1, lo, hi) && cont(2)) {
      len = 3;
      r = ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
    if (cont(1, lo, hi) && cont(2) && cont(3)) {
      len = 4;
      r = ((b0 & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    }
  }
  e.r = r;
  e.len = len;
  std::memcpy(e.bytes, p, len);
  pos_ += len;
  return e;
}

void LookAheadBuffer::pushBack(const Entry& e) {
  if (frontCount_ == front_.size()) {
    std::vector<Entry> grown(front_.size() * 2);
    for (std::size_t i = 0; i < frontCount_; ++i) {
      grown[i] = front_[(frontHead_ + i) % front_.size()];
    }
    front_ = std::move(grown);
    frontHead_ = 0;
  }
  front_[(frontHead_ + frontCount_) % front_.size()] = e;
  ++frontCount_;
}

void LookAheadBuffer::pushFront(const Entry& e) {
  pushBack(e);  // makes room if needed
  // Rotate the new element from the back to the front.
  frontHead_ = (frontHead_ + front_.size() - 1) % front_.size();
  front_[frontHead_] = e;
}

LookAheadBuffer::Entry LookAheadBuffer::popFront() {
  Entry e = front_[frontHead_];
  frontHead_ = (frontHead_ + 1) % front_.size();
  --frontCount_;
  return e;
}

rune LookAheadBuffer::Read() {
  if (frontCount_ > 0) {
    lastRead_ = popFront();
  } else if (pos_ < end_ && static_cast<unsigned char>(base_[pos_]) < 0x80) {
    lastRead_ = Entry{static_cast<unsigned char>(base_[pos_]), 1, {base_[pos_]}};
    ++pos_;
  } else {
    lastRead_ = decode();
  }
  return lastRead_.r;
}

void LookAheadBuffer::Unread() {
  if (lastRead_.r == runeEOF) return;
  pushFront(lastRead_);
  lastRead_ = Entry{};
}

std::pair<std::vector<rune>, MaybeError> LookAheadBuffer::Peek(std::size_t n) {
  std::vector<rune> result;
  result.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i < frontCount_) {
      const rune r = front_[(frontHead_ + i) % front_.size()].r;
      result.push_back(r);
      if (r == runeEOF) return {std::move(result), std::nullopt};
      continue;
    }
    Entry e = decode();
    if (e.r == runeEOF && err_) return {std::move(result), err_};
    pushBack(e);
    result.push_back(e.r);
    if (e.r == runeEOF) break;
  }
  return {std::move(result), std::nullopt};
}

}  // namespace halvorix::input
