#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace halvorix::output {

// Threads that deflate blocks of text, each block a piece of one raw deflate stream: compressed
// with up to 32 KiB of the text before it as its dictionary and ended with a sync flush (or, the
// last block of a stream, with its final block), so that the blocks of a stream, deflated in any
// order on any thread, concatenate into that one stream. The text's CRC is computed beside.
//
// A block is deflated by zlib, or, when the caller asks for speed, by libdeflate without a
// dictionary (FastDeflater). A block can also ask for a quick bound on what it deflates to: its
// size at libdeflate's fastest level (measured on 64 MiB of the benchmark shapes A and B in 1 MiB
// pieces: 223 and 251 MiB/s a core against 56 and 36 at level 6, 10% and 5% larger than level
// 6), found before the block is deflated, ahead of every deflate still queued; a block that comes
// out larger than that is written at that fastest level instead, so that the bound holds. Its
// deflated bytes depend only on those choices, its dictionary, its text, whether it is last and
// the level: never on the thread or the timing, so the same dump always gives the same files.
class DeflatePool {
 public:
  // What deflate may look back on: its window.
  static constexpr std::size_t dictionarySize = 32 * 1024;
  // The pieces a block's quick bound is found in, side by side.
  static constexpr std::size_t boundPiece = 128 * 1024;

  // One block: filled by the caller, deflated by a worker. Its buffers are allocated once and
  // reused; nothing of it may be touched between `submit` and the end of `wait`.
  class Job {
   public:
    explicit Job(std::size_t capacity);

    // The text: `dictionarySize` bytes of room for the dictionary, then `capacity` for the block.
    char* dictionary() noexcept { return buffer_.get() + dictionarySize - dictionaryBytes; }
    char* text() noexcept { return buffer_.get() + dictionarySize; }
    const char* text() const noexcept { return buffer_.get() + dictionarySize; }
    std::size_t capacity() const noexcept { return capacity_; }
    // The text's piece `i` of boundPiece bytes (the last one shorter).
    std::string_view piece(std::size_t i) const noexcept;

    // Set by the caller before `submit`.
    std::size_t dictionaryBytes = 0;  // the dictionary ends where the text begins
    std::size_t size = 0;             // bytes of text
    bool last = false;                // ends the stream with its final block
    bool fast = false;                // deflated by libdeflate; the dictionary is not used
    bool bounded = false;             // a quick bound is found first

    // Set by the worker: valid after `waitForBound` when `bounded`, 0 when none was found.
    std::size_t quickBound = 0;
    // Set by the worker, valid after `wait`.
    std::string_view deflated() const noexcept {
      return {reinterpret_cast<const char*>(deflated_.data()), deflatedSize_};
    }
    std::uint32_t crc = 0;  // of the text, not of the dictionary
    bool failed = false;    // zlib refused: the deflated bytes are not to be used

   private:
    friend class DeflatePool;

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::vector<unsigned char> deflated_;
    std::size_t deflatedSize_ = 0;
    std::vector<std::size_t> pieceBounds_;
    std::size_t piecesLeft_ = 0;  // pieces still to bound, under the pool's mutex
    bool boundFound_ = true;      // under the pool's mutex
    bool done_ = true;            // under the pool's mutex
  };

  // `threads` deflate; a quarter as many more find quick bounds.
  DeflatePool(int level, unsigned threads);
  // Waits for the blocks being deflated; those still queued are dropped.
  ~DeflatePool();
  DeflatePool(const DeflatePool&) = delete;
  DeflatePool& operator=(const DeflatePool&) = delete;

  void submit(Job& job);
  // Waits for a `bounded` job's quick bound; one no thread has begun yet is bounded by the caller
  // itself, which takes a moment, instead of waiting for a thread to come free. Called from one
  // thread only, the one that submits.
  void waitForBound(Job& job);
  void wait(Job& job);

 private:
  class Worker;
  void work();   // a thread that deflates, and finds quick bounds first when any are queued
  void bound();  // a thread that only finds quick bounds
  // Bounds a piece on a thread's `worker`; queues its job to deflate when it was the last piece.
  void findPieceBound(Worker& worker, std::pair<Job*, std::size_t> piece);
  // Notes a piece of `job` bounded, under the mutex; when it was the last, the job's bound is
  // found and it is queued to deflate: gives whether it was.
  bool pieceBounded(Job& job);

  const int level_;
  std::unique_ptr<Worker> caller_;  // what the caller bounds jobs with, made when first needed
  std::mutex mutex_;
  std::condition_variable queued_;  // a job was queued to deflate or to bound, or the pool stops
  std::condition_variable toBoundQueued_;  // a job was queued to bound, or the pool stops
  std::condition_variable finished_;       // a job was bounded or deflated
  std::deque<std::pair<Job*, std::size_t>> toBound_;  // pieces of jobs to bound
  std::deque<Job*> queue_;
  bool stopping_ = false;
  // Last, so that they are started when everything they use stands, and joined first.
  std::vector<std::thread> threads_;
};

}  // namespace halvorix::output
