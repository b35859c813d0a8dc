#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace halvorix::output {

// Threads that deflate blocks of text, each block a piece of one raw deflate stream: compressed
// with up to 32 KiB of the text before it as its dictionary and ended with a sync flush (or, the
// last block of a stream, with its final block), so that the blocks of a stream, deflated in any
// order on any thread, concatenate into that one stream. The text's CRC is computed beside.
//
// A block is deflated by zlib, or, when the caller asks for speed, by libdeflate without a
// dictionary (FastDeflater). Its deflated bytes depend only on that choice, its dictionary, its
// text, whether it is last and the level: never on the thread or the timing, so the same dump
// always gives the same files.
class DeflatePool {
 public:
  // What deflate may look back on: its window.
  static constexpr std::size_t dictionarySize = 32 * 1024;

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

    // Set by the caller before `submit`.
    std::size_t dictionaryBytes = 0;  // the dictionary ends where the text begins
    std::size_t size = 0;             // bytes of text
    bool last = false;                // ends the stream with its final block
    bool fast = false;                // deflated by libdeflate; the dictionary is not used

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
    bool done_ = true;  // under the pool's mutex
  };

  DeflatePool(int level, unsigned threads);
  // Waits for the blocks being deflated; those still queued are dropped.
  ~DeflatePool();
  DeflatePool(const DeflatePool&) = delete;
  DeflatePool& operator=(const DeflatePool&) = delete;

  void submit(Job& job);
  void wait(Job& job);

 private:
  void work();

  const int level_;
  std::mutex mutex_;
  std::condition_variable queued_;    // a job was queued, or the pool stops
  std::condition_variable finished_;  // a job was deflated
  std::deque<Job*> queue_;
  bool stopping_ = false;
  // Last, so that they are started when everything they use stands, and joined first.
  std::vector<std::thread> threads_;
};

}  // namespace halvorix::output
