#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/input/bytesource.h"
#include "core/input/cancelflag.h"

namespace halvorix::input {

// Reads a byte source ahead on a thread of its own, into blocks it then lends to the reader, so
// that the copy out of the kernel (and the decompression of a compressed dump) runs on the other
// core while the dump is scanned, and no byte is copied twice. The thread is stopped only between
// reads: a source whose reads may wait on someone else must end them when the run is canceled, as
// DumpInput does.
//
// A cancel request ends the input with canceledError at the next block, as the source does at its
// next read.
class ReadAhead final : public ByteSource {
 public:
  // Each block holds up to this many bytes; blocks are read full unless the input ends.
  static constexpr std::size_t blockSize = 1024 * 1024;
  // Blocks in all: the one being read, the one before it (still valid), and those read ahead.
  static constexpr std::size_t blockCount = 4;

  // Starts reading `source`; none when no thread can be started, and the source is then read
  // directly.
  static std::unique_ptr<ReadAhead> start(ByteSource& source, const CancelFlag* canceled = nullptr);
  // Stops the thread; the source is not read any further.
  ~ReadAhead() override;
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  bool lends() const noexcept override { return true; }
  LentBlock lendBlock() override;
  // Copies out of the blocks, for a reader that does not borrow them.
  ReadResult readSome(char* buf, std::size_t len) override;

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;  // lendGap + blockSize
    std::size_t n = 0;
    MaybeError err;
    char* data() const noexcept { return bytes.get() + lendGap; }
  };

  ReadAhead(ByteSource& source, const CancelFlag* canceled);
  void run();

  ByteSource& source_;
  const CancelFlag* canceled_;
  std::mutex mu_;
  std::condition_variable wake_;   // the thread waits for a free block
  std::condition_variable ready_;  // the reader waits for a block read
  std::vector<Block> free_;
  std::deque<Block> read_;  // read and not yet lent, in order
  std::deque<Block> lent_;  // the block lent last, and the one before it
  bool stop_ = false;
  bool ended_ = false;      // the thread has read the end of the input or a failure
  bool lentLast_ = false;   // the block with the end or the failure has been lent
  std::size_t copied_ = 0;  // of lent_.back(), by readSome
  std::thread thread_;      // started once everything above is in place
};

}  // namespace halvorix::input
