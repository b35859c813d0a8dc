#include "core/output/deflatepool.h"

#include <libdeflate.h>

#include <algorithm>

#include "core/output/deflater.h"
#include "core/output/fastdeflater.h"

namespace halvorix::output {

namespace {

// libdeflate's fastest level, the one that bounds.
constexpr int quickLevel = 1;
// Threads that find quick bounds beside those that deflate, one for this many of them: the
// fastest level takes a fifth to a quarter of the time of level 6, and a bound is waited for soon
// after its block is given, so it must not queue behind the deflates.
constexpr unsigned threadsPerBounding = 4;

// The pieces of a block bounded apart: the bound is the sum of theirs, found side by side by the
// threads that bound, in a quarter of the time one bound of the whole block takes; a bound is
// waited for soon after its block is given. 128 KiB pieces at the fastest level were 3% larger
// than 512 KiB ones.
std::size_t piecesOf(std::size_t size) {
  return std::max<std::size_t>(1, (size + DeflatePool::boundPiece - 1) / DeflatePool::boundPiece);
}

}  // namespace

// A thread's deflaters: zlib's, libdeflate's at the level, and libdeflate's fastest, each made when
// first needed.
class DeflatePool::Worker {
 public:
  explicit Worker(int level) : level_(level) {}

  void bound(Job& job, std::size_t piece) {
    job.pieceBounds_[piece] = quick().boundOf(job.piece(piece));
  }

  void deflate(Job& job) {
    const std::string_view text(job.text(), job.size);
    auto size = job.fast ? made(fast_, level_).deflate(text, job.last, job.deflated_)
                         : made(zlib_, level_)
                               .deflate({job.dictionary(), job.dictionaryBytes}, text, job.last,
                                        job.deflated_);
    // Rarely, on text that hardly shrinks: the fastest level wrote less, and what is written must
    // stay within its bound.
    if (size && job.bounded && job.quickBound > 0 && *size > job.quickBound) {
      size = deflatePieces(job);
    }
    job.failed = !size;
    job.deflatedSize_ = size.value_or(0);
    // libdeflate's CRC: the same as zlib's, three times as fast.
    job.crc = libdeflate_crc32(0, job.text(), job.size);
  }

 private:
  // The block's pieces each deflated at the fastest level, joined: within the sum of their bounds.
  std::optional<std::size_t> deflatePieces(Job& job) {
    const std::size_t pieces = piecesOf(job.size);
    std::size_t size = 0;
    for (std::size_t i = 0; i < pieces; ++i) {
      const auto n = quick().deflate(job.piece(i), job.last && i + 1 == pieces, piece_);
      if (!n) return std::nullopt;
      if (job.deflated_.size() < size + *n) job.deflated_.resize(size + *n);
      std::copy_n(piece_.begin(), *n, job.deflated_.begin() + static_cast<std::ptrdiff_t>(size));
      size += *n;
    }
    return size;
  }

  FastDeflater& quick() { return made(quick_, quickLevel); }

  template <typename D>
  static D& made(std::unique_ptr<D>& d, int level) {
    if (!d) d = std::make_unique<D>(level);
    return *d;
  }

  const int level_;
  std::unique_ptr<Deflater> zlib_;
  std::unique_ptr<FastDeflater> fast_;
  std::unique_ptr<FastDeflater> quick_;
  std::vector<unsigned char> piece_;
};

DeflatePool::Job::Job(std::size_t capacity)
    : buffer_(new char[dictionarySize + capacity]),
      capacity_(capacity),
      pieceBounds_(piecesOf(capacity)) {}

std::string_view DeflatePool::Job::piece(std::size_t i) const noexcept {
  const std::size_t begin = std::min(size, i * boundPiece);
  return {text() + begin, std::min(size - begin, boundPiece)};
}

DeflatePool::DeflatePool(int level, unsigned threads) : level_(level) {
  threads_.reserve(threads);
  const unsigned bounding = (threads + threadsPerBounding - 1) / threadsPerBounding;
  threads_.reserve(threads + bounding);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
  for (unsigned i = 0; i < bounding; ++i) threads_.emplace_back([this] { bound(); });
}

DeflatePool::~DeflatePool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    toBound_.clear();
    queue_.clear();
  }
  queued_.notify_all();
  toBoundQueued_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void DeflatePool::submit(Job& job) {
  {
    const std::lock_guard lock(mutex_);
    job.done_ = false;
    job.boundFound_ = !job.bounded;
    job.quickBound = 0;
    if (job.bounded) {
      job.piecesLeft_ = piecesOf(job.size);
      for (std::size_t i = 0; i < job.piecesLeft_; ++i) toBound_.push_back({&job, i});
    } else {
      queue_.push_back(&job);
    }
  }
  if (job.bounded) {
    // Bounds come first for every thread: the caller waits for them soon after it gives a job.
    toBoundQueued_.notify_all();
    for (std::size_t i = piecesOf(job.size); i > 0; --i) queued_.notify_one();
  } else {
    queued_.notify_one();
  }
}

bool DeflatePool::pieceBounded(Job& job) {
  if (--job.piecesLeft_ > 0) return false;
  const std::size_t pieces = piecesOf(job.size);
  job.quickBound = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    if (job.pieceBounds_[i] == 0) {  // the library failed: no bound
      job.quickBound = 0;
      break;
    }
    job.quickBound += job.pieceBounds_[i];
  }
  job.boundFound_ = true;
  queue_.push_back(&job);
  return true;
}

void DeflatePool::waitForBound(Job& job) {
  std::unique_lock lock(mutex_);
  if (job.boundFound_) return;
  // The pieces no thread has begun are the caller's.
  std::vector<std::size_t> mine;
  for (auto it = toBound_.begin(); it != toBound_.end();) {
    if (it->first == &job) {
      mine.push_back(it->second);
      it = toBound_.erase(it);
    } else {
      ++it;
    }
  }
  if (!mine.empty()) {
    lock.unlock();
    if (!caller_) caller_ = std::make_unique<Worker>(level_);
    for (const std::size_t piece : mine) caller_->bound(job, piece);
    lock.lock();
    bool queued = false;
    for (std::size_t i = 0; i < mine.size(); ++i) queued = pieceBounded(job);
    if (queued) {
      lock.unlock();
      queued_.notify_one();
      return;
    }
  }
  finished_.wait(lock, [&] { return job.boundFound_; });
}

void DeflatePool::wait(Job& job) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return job.done_; });
}

void DeflatePool::bound() {
  Worker worker(level_);
  for (;;) {
    std::pair<Job*, std::size_t> piece;
    {
      std::unique_lock lock(mutex_);
      toBoundQueued_.wait(lock, [&] { return stopping_ || !toBound_.empty(); });
      if (stopping_) return;
      piece = toBound_.front();
      toBound_.pop_front();
    }
    findPieceBound(worker, piece);
  }
}

void DeflatePool::findPieceBound(Worker& worker, std::pair<Job*, std::size_t> piece) {
  worker.bound(*piece.first, piece.second);
  bool queued = false;
  {
    const std::lock_guard lock(mutex_);
    queued = pieceBounded(*piece.first);
  }
  if (!queued) return;
  finished_.notify_all();
  queued_.notify_one();
}

void DeflatePool::work() {
  Worker worker(level_);
  for (;;) {
    Job* job = nullptr;
    std::pair<Job*, std::size_t> piece{nullptr, 0};
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty() || !toBound_.empty(); });
      if (stopping_) return;
      // A bound before a deflate: the caller may be waiting for it.
      if (!toBound_.empty()) {
        piece = toBound_.front();
        toBound_.pop_front();
      } else {
        job = queue_.front();
        queue_.pop_front();
      }
    }
    if (piece.first != nullptr) {
      findPieceBound(worker, piece);
      continue;
    }
    worker.deflate(*job);
    {
      const std::lock_guard lock(mutex_);
      job->done_ = true;
    }
    finished_.notify_all();
  }
}

}  // namespace halvorix::output
