/*
 * Cycles a fixed set of blocks between one reading thread and the reader: from free_ through run()
 * into read_, then by lendBlock() into lent_, and back to free_. The lists and flags are shared
 * under mu_. An end or failure travels with the block it came with, so it reaches the reader after
 * the bytes read before it.
 */
#include "core/input/readahead.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace halvorix::input {

ReadAhead::ReadAhead(ByteSource& source, const CancelFlag* canceled)
    : source_(source), canceled_(canceled) {
  for (std::size_t i = 0; i < blockCount; ++i) {
    free_.push_back({std::unique_ptr<char[]>(new char[lendGap + blockSize]), 0, {}});
  }
}

std::unique_ptr<ReadAhead> ReadAhead::start(ByteSource& source, const CancelFlag* canceled) {
  std::unique_ptr<ReadAhead> ahead(new ReadAhead(source, canceled));
  try {
    ahead->thread_ = std::thread([self = ahead.get()] { self->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return ahead;
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ReadAhead::run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || (!ended_ && !free_.empty()); });
    if (stop_) return;
    Block b = std::move(free_.back());
    free_.pop_back();
    // While unlocked, the block is in none of the lists, so this thread alone holds it and the
    // reader can take finished blocks during a slow read.
    lock.unlock();
    // A block is read full unless the input ends: a pipe or a decompressor gives less at a time.
    b.n = 0;
    b.err.reset();
    bool end = false;
    while (b.n < blockSize) {
      ReadResult r = source_.readSome(b.data() + b.n, blockSize - b.n);
      b.n += r.n;
      if (r.err) b.err = std::move(r.err);
      if (b.err || r.n == 0) {
        end = true;
        break;
      }
    }
    lock.lock();
    if (end) ended_ = true;
    read_.push_back(std::move(b));
    ready_.notify_all();
  }
}

LentBlock ReadAhead::lendBlock() {
  if (auto err = CancelFlag::check(canceled_)) return {nullptr, 0, std::move(err)};
  std::unique_lock lock(mu_);
  // Nothing more is pushed to read_ after the last block, so waiting for another would never end.
  if (lentLast_) return {};
  // The block before the one lent last is done with: it goes back to be read into.
  if (lent_.size() == 2) {
    free_.push_back(std::move(lent_.front()));
    lent_.pop_front();
    wake_.notify_all();
  }
  ready_.wait(lock, [this] { return !read_.empty(); });
  lent_.push_back(std::move(read_.front()));
  read_.pop_front();
  const Block& b = lent_.back();
  // Only the end or a failure leaves a block short. An input of exactly 1 MiB gives a full block,
  // then an empty one that marks the end.
  if (b.err || b.n < blockSize) lentLast_ = true;
  copied_ = 0;
  return {b.data(), b.n, b.err};
}

ReadResult ReadAhead::readSome(char* buf, std::size_t len) {
  if (lent_.empty() || copied_ == lent_.back().n) {
    // The last block stays in lent_, so later calls report the same end or failure again.
    if (!lent_.empty() && (lent_.back().err || lent_.back().n < blockSize)) {
      return {0, lent_.back().err};
    }
    LentBlock b = lendBlock();
    if (b.n == 0) return {0, std::move(b.err)};
  }
  const Block& b = lent_.back();
  const std::size_t n = std::min(len, b.n - copied_);
  std::memcpy(buf, b.data() + copied_, n);
  copied_ += n;
  // A failure comes with the block's last bytes.
  return {n, copied_ == b.n ? b.err : std::nullopt};
}

}  // namespace halvorix::input
