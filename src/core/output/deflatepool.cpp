/*
 * Worker threads take jobs from one queue in the order submitted and deflate them outside the
 * lock. The queue holds plain pointers, so a job must stay alive until wait() has seen its done_,
 * which mutex_ guards.
 */
#include "core/output/deflatepool.h"

#include <libdeflate.h>

#include "core/output/deflater.h"
#include "core/output/fastdeflater.h"

namespace halvorix::output {

DeflatePool::Job::Job(std::size_t capacity)
    : buffer_(new char[dictionarySize + capacity]),
      capacity_(capacity),
      deflated_(capacity + capacity / 16 + 1024) {}

DeflatePool::DeflatePool(int level, unsigned threads) : level_(level) {
  threads_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

DeflatePool::~DeflatePool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    // A dropped job never gets done_ set, so nobody may be waiting for one by now.
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void DeflatePool::submit(Job& job) {
  {
    const std::lock_guard lock(mutex_);
    job.done_ = false;
    queue_.push_back(&job);
  }
  queued_.notify_one();
}

void DeflatePool::wait(Job& job) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return job.done_; });
}

void DeflatePool::work() {
  // Each thread has its own deflaters, so compressing needs no lock.
  Deflater deflater(level_);
  FastDeflater fastDeflater(level_);
  for (;;) {
    Job* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = queue_.front();
      queue_.pop_front();
    }
    const std::string_view text(job->text(), job->size);
    const auto size = job->fast ? fastDeflater.deflate(text, job->last, job->deflated_)
                                : deflater.deflate({job->dictionary(), job->dictionaryBytes}, text,
                                                   job->last, job->deflated_);
    job->failed = !size;
    job->deflatedSize_ = size.value_or(0);
    // libdeflate's CRC: the same as zlib's, three times as fast.
    job->crc = libdeflate_crc32(0, job->text(), job->size);
    {
      const std::lock_guard lock(mutex_);
      // The worker leaves the job alone from here on, as the caller may refill it once the lock is
      // released.
      job->done_ = true;
    }
    // Callers waiting for different jobs share this condition, so all must wake and check their
    // own.
    finished_.notify_all();
  }
}

}  // namespace halvorix::output
