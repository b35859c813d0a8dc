#include "core/output/partfile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "errors/systemerror.h"
#include "platform/files.h"

namespace halvorix::output {

namespace {

// A file's writeback is begun as it closes only when it is large: for small parts the call costs
// more than the one flush at the run's end that makes them durable anyway.
constexpr std::int64_t writebackFrom = 1 << 20;

void startWritebackOfLarge(int fd) noexcept {
  if (platform::positionOf(fd) >= writebackFrom) platform::startWriteback(fd);
}

// The files being written, by path, for removeUnfinished: a fixed table that a signal handler
// reads without a lock or an allocation. A run has at most two part files being written (the
// current one and the one before it, on their two writers), an earlier one reopened for its
// finishing clause, and the readme after them.
//
// Files are listed in the order they are created. One that is closed while a file listed before
// it is still open stays listed, closed, until that one is closed too: an unfinished file goes
// with every file created after it, so that no part is left behind a gap. A file reopened to
// write at its end has no place in that order (it is older than every file being written): it
// goes only while it is open.
//
// A place is claimed before the file is created and shows the file as open only once it is: a
// name that another file took meanwhile is never removed.
struct OpenFile {
  enum : int { free, claimed, open, closed };
  std::atomic<int> state{free};
  // When it was listed, counted from 1; 0 for a file reopened.
  std::atomic<std::uint64_t> order{0};
  bool part = true;  // a part file, not the readme
  // Of a file reopened: how to put it back as it was, set before `restorable` is: its size, its
  // modification time (by which the manifest tells it as the run left it), and the last `backBy`
  // bytes, which are written over.
  std::atomic<bool> restorable{false};
  std::int64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::size_t backBy = 0;
  char tail[PartFile::maxBackBy];
  // The folder that `path` is relative to, or platform::noFolder.
  std::atomic<int> folder{platform::noFolder};
  char path[PATH_MAX];
};
std::array<OpenFile, 8> openFiles;
std::atomic<std::uint64_t> nextOrder{1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "read in a signal handler");

// The order of the first file listed that is still open or being listed; none: UINT64_MAX. A slot
// being listed may still show its earlier order, which is smaller, or 0, and is then passed over:
// the file it lists is newer than every closed one. Either way nothing is freed too early.
std::uint64_t firstOpenFile() noexcept {
  std::uint64_t first = UINT64_MAX;
  for (const OpenFile& f : openFiles) {
    const int state = f.state.load(std::memory_order_acquire);
    const std::uint64_t order = f.order.load(std::memory_order_acquire);
    if ((state == OpenFile::open || state == OpenFile::claimed) && order > 0) {
      first = std::min(first, order);
    }
  }
  return first;
}

// Claims a place for the file `path` (relative to `folder`) before it is opened, so that the order
// of files is the order they are created; -1 when the table is full or the path too long, and the
// file is then not removed. `created`: the file is created now, not reopened.
int claimOpenFile(const char* path, int folder, bool created, bool part) noexcept {
  const std::size_t size = std::strlen(path);
  if (size >= PATH_MAX) return -1;
  for (std::size_t i = 0; i < openFiles.size(); ++i) {
    int expected = OpenFile::free;
    if (openFiles[i].state.compare_exchange_strong(expected, OpenFile::claimed,
                                                   std::memory_order_acquire)) {
      openFiles[i].restorable.store(false, std::memory_order_relaxed);
      openFiles[i].part = part;
      openFiles[i].order.store(created ? nextOrder.fetch_add(1) : 0, std::memory_order_release);
      openFiles[i].folder.store(folder, std::memory_order_release);
      std::memcpy(openFiles[i].path, path, size + 1);
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The file of the place `slot` claimed is open: from now on it is removed if need be.
void listOpenFile(int slot) noexcept {
  if (slot >= 0) {
    openFiles[static_cast<std::size_t>(slot)].state.store(OpenFile::open,
                                                          std::memory_order_release);
  }
}

// The file in `slot` is closed, whole: it leaves the table once no file listed before it is open,
// and so may the closed files after it.
void unlistOpenFile(int slot) noexcept {
  if (slot < 0) return;
  openFiles[static_cast<std::size_t>(slot)].state.store(OpenFile::closed,
                                                        std::memory_order_release);
  const std::uint64_t first = firstOpenFile();
  for (OpenFile& f : openFiles) {
    int expected = OpenFile::closed;
    if (f.order.load(std::memory_order_acquire) < first) {
      f.state.compare_exchange_strong(expected, OpenFile::free, std::memory_order_acq_rel);
    }
  }
}

// The file in `slot` could not be created: whatever has that name is not this run's.
void dropListing(int slot) noexcept {
  if (slot >= 0) openFiles[static_cast<std::size_t>(slot)].state.store(OpenFile::free);
}

// Notes how to put the reopened file in `slot` back as it was: `fd` is open on it at `size` -
// `backBy`, where the writing begins.
void noteRestore(int slot, int fd, std::int64_t size, std::size_t backBy) noexcept {
  if (slot < 0) return;
  OpenFile& f = openFiles[static_cast<std::size_t>(slot)];
  platform::FileStatus st;
  if (backBy > sizeof f.tail || platform::statusOf(fd, st) != 0 ||
      platform::readAt(fd, f.tail, backBy, size - static_cast<std::int64_t>(backBy)) !=
          static_cast<std::int64_t>(backBy)) {
    return;
  }
  f.modifiedSeconds = st.modifiedSeconds;
  f.modifiedNanoseconds = st.modifiedNanoseconds;
  f.size = size;
  f.backBy = backBy;
  f.restorable.store(true, std::memory_order_release);
}

// Puts a reopened file back as it was before, its modification time too; async-signal-safe.
bool restore(const OpenFile& f) noexcept {
  const int fd = platform::openIn(f.folder.load(std::memory_order_acquire), f.path,
                                  platform::writeOnly | platform::noFollow | platform::dontWait);
  if (fd < 0) return false;
  const std::int64_t at = f.size - static_cast<std::int64_t>(f.backBy);
  bool ok = f.backBy == 0 ||
            platform::writeAt(fd, f.tail, f.backBy, at) == static_cast<std::int64_t>(f.backBy);
  ok = platform::truncateTo(fd, f.size) == 0 && ok;
  ok = platform::setModifiedTime(fd, f.modifiedSeconds, f.modifiedNanoseconds) == 0 && ok;
  platform::closeFile(fd);
  return ok;
}

}  // namespace

PartFile::Unfinished PartFile::removeUnfinished() noexcept {
  Unfinished done;
  const std::uint64_t first = firstOpenFile();
  for (OpenFile& f : openFiles) {
    const int state = f.state.load(std::memory_order_acquire);
    const std::uint64_t order = f.order.load(std::memory_order_acquire);
    if (state == OpenFile::open && order == 0) {
      // Whole before it was reopened: it is put back so, never removed. Until what it was is
      // known, nothing was written to it.
      if (f.restorable.load(std::memory_order_acquire) && restore(f)) ++done.restored;
      continue;
    }
    if ((state == OpenFile::open || (state == OpenFile::closed && order > first)) &&
        platform::removeIn(f.folder.load(std::memory_order_acquire), f.path) == 0) {
      ++(f.part ? done.parts : done.others);
    }
  }
  return done;
}

namespace {

// The name whose writes fail, for tests of a full disk; `failing` says whether there is one, and
// `failingFd` is the descriptor of the file created under it.
std::mutex failingMu;
std::string failingName;
std::atomic<bool> failing{false};
std::atomic<int> failingFd{-1};

// The last part of `path`.
const char* lastName(const std::string& path) noexcept {
  const std::size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// Makes writes to `fd` fail as on a full disk when the test asks it of `path`.
void injectFailure(int fd, const std::string& path) {
  if (!failing.load(std::memory_order_acquire)) return;
  std::lock_guard lock(failingMu);
  if (failingName == lastName(path)) failingFd.store(fd, std::memory_order_release);
}

// Writes all of `data` to the part file `fd`; the error names `path`.
MaybeError writePart(int fd, std::string_view data, const std::string& path) {
  if (fd == failingFd.load(std::memory_order_acquire)) return fileError("write", path, ENOSPC);
  if (const int e = platform::writeFully(fd, data)) return fileError("write", path, e);
  return std::nullopt;
}

// The error of a file that could not be created because its name is taken: one the run did not
// make, as the earlier parts were removed before it began.
Error nameTakenError(const std::string& path) {
  return Error(Errc::Io, "can't create " + path +
                             ": a file or link of that name appeared in the folder during the "
                             "split: move it away, and split again");
}

// Closes `fd`, the file at `path`, and tells `folder` first.
int closeTold(int fd, const std::string& path, FileFolder* folder) noexcept {
  if (folder != nullptr) folder->fileClosing(fd, path);
  int failed = fd;  // a descriptor made anew later is another file's
  failingFd.compare_exchange_strong(failed, -1, std::memory_order_acq_rel);
  return platform::closeFile(fd);
}

}  // namespace

void PartFile::failWritesTo(std::string name) {
  std::lock_guard lock(failingMu);
  failingName = std::move(name);
  failing.store(!failingName.empty(), std::memory_order_release);
  failingFd.store(-1, std::memory_order_release);
}

// The thread that writes full buffers to the file in the order they were handed over, and the
// buffers that circulate between it and the PartFile. Handing over moves a pointer; the bytes are
// copied once, from the buffer into the kernel.
class PartFile::Writer {
 public:
  Writer() : thread_([this] { run(); }) {
    for (std::size_t i = 0; i + 1 < writeBufferCount; ++i) {
      free_.emplace_back(new char[writeBufferSize]);
    }
  }
  ~Writer() {
    {
      std::lock_guard lock(mu_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  // Queues `n` bytes of `full` for the file `fd`, and puts an empty buffer in its place (waiting
  // while all of them are queued); with `closeAfter` the file is closed once they are written.
  // Gives the first failure so far; after one nothing more is written, but files are closed.
  // `listed` is the file's place in the table of open files, left once it is closed.
  // `folder` is told of the closing.
  MaybeError submit(std::unique_ptr<char[]>& full, std::size_t n, int fd, const std::string& path,
                    bool closeAfter, int listed = -1, FileFolder* folder = nullptr) {
    std::unique_lock lock(mu_);
    queue_.push_back({std::move(full), n, fd, path, closeAfter, listed, folder});
    wake_.notify_all();
    done_.wait(lock, [this] { return !free_.empty(); });
    full = std::move(free_.back());
    free_.pop_back();
    return err_;
  }

  // The file whose writing failed first; empty while none has.
  std::string failedPath() {
    std::lock_guard lock(mu_);
    return failedPath_;
  }

  // Waits until everything queued is written; gives the first failure since the last call.
  MaybeError drain() {
    std::unique_lock lock(mu_);
    done_.wait(lock, [this] { return queue_.empty() && !busy_; });
    MaybeError err = std::move(err_);
    err_.reset();
    return err;
  }

 private:
  struct job {
    std::unique_ptr<char[]> data;
    std::size_t n;
    int fd;
    std::string path;  // a copy: a file closed in the background outlives the PartFile's name
    bool closeAfter;
    int listed;
    FileFolder* folder;
  };

  void run() {
    std::unique_lock lock(mu_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      job j = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      const bool skip = err_.has_value();
      lock.unlock();
      MaybeError err;
      if (!skip) err = writePart(j.fd, std::string_view(j.data.get(), j.n), j.path);
      if (j.closeAfter) {
        // Its writeback begins here, beside the scan; the run makes the whole set durable once,
        // at its end (PartFileNames::syncTarget): an fsync per part would cost more than the
        // split itself when the parts are small.
        if (!skip && !err) startWritebackOfLarge(j.fd);
        if (closeTold(j.fd, j.path, j.folder) != 0 && !skip && !err) {
          err = fileError("write", j.path);
        }
        unlistOpenFile(j.listed);
      }
      lock.lock();
      if (err && failedPath_.empty()) failedPath_ = j.path;
      if (err && !err_) err_ = std::move(err);
      free_.push_back(std::move(j.data));
      busy_ = false;
      done_.notify_all();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;  // the writer waits for jobs
  std::condition_variable done_;  // the PartFile waits for a free buffer or for the queue to end
  std::deque<job> queue_;
  std::vector<std::unique_ptr<char[]>> free_;
  bool busy_ = false;
  bool stop_ = false;
  MaybeError err_;
  std::string failedPath_;  // kept when drain gives err_ away
  std::thread thread_;      // last: started once everything above is in place
};

PartFile::PartFile() = default;

PartFile::~PartFile() {
  if (fd_ >= 0 || toCreate_) (void)close();
}

void PartFile::reset(const std::string& path, FileFolder* folder) {
  path_ = path;
  folder_ = folder;
  created_ = false;
  reopened_ = false;
  err_.reset();
  used_ = 0;
  written_ = 0;
  if (!buf_) buf_.reset(new char[writeBufferSize]);
}

int PartFile::openAt(unsigned flags) const {
  const int at = folder_ != nullptr ? folder_->descriptor() : -1;
  if (at < 0) return platform::openIn(platform::noFolder, path_.c_str(), flags);
  return platform::openIn(at, lastName(path_), flags);
}

int PartFile::closeFile(int fd) { return closeTold(fd, path_, folder_); }

MaybeError PartFile::create(const std::string& path, FileFolder* folder, bool part) {
  if (fd_ >= 0 || toCreate_) (void)close();
  reset(path, folder);
  toCreate_ = true;
  part_ = part;
  return std::nullopt;
}

MaybeError PartFile::open() {
  if (!toCreate_) return std::nullopt;
  toCreate_ = false;
  // A file closed in the background must be whole before the next one is begun.
  if (auto err = drain()) return err;
  const int at = folder_ != nullptr ? folder_->descriptor() : -1;
  listed_ = claimOpenFile(at < 0 ? path_.c_str() : lastName(path_),
                          at < 0 ? platform::noFolder : at, true, part_);
  // Never over a file that is there, nor through a link: what is there is not this run's.
  fd_ = openAt(platform::readWrite | platform::create | platform::exclusive | platform::noFollow);
  if (fd_ < 0) {
    err_ = failed(errno == EEXIST ? nameTakenError(path_) : fileError("create", path_));
    dropListing(std::exchange(listed_, -1));
    return err_;
  }
  listOpenFile(listed_);
  injectFailure(fd_, path_);
  created_ = true;
  return std::nullopt;
}

MaybeError PartFile::reopenAtEnd(const std::string& path, std::int64_t backBy, FileFolder* folder) {
  if (fd_ >= 0 || toCreate_) (void)close();
  if (auto err = settle()) return err;
  reset(path, folder);
  if (backBy < 0 || backBy > maxBackBy) {
    return failed(Error("write " + path + ": cannot write over " + std::to_string(backBy) +
                        " bytes at its end"));
  }
  const int at = folder_ != nullptr ? folder_->descriptor() : -1;
  listed_ = claimOpenFile(at < 0 ? path_.c_str() : lastName(path_),
                          at < 0 ? platform::noFolder : at, false, true);
  // Not through a link, and not a FIFO put in its place, which would wait for a reader.
  fd_ = openAt(platform::readWrite | platform::noFollow | platform::dontWait);
  platform::FileStatus st;
  if (fd_ >= 0 && (platform::statusOf(fd_, st) != 0 || st.kind != platform::FileKind::Regular ||
                   (folder_ != nullptr && !folder_->asClosed(fd_, path_)))) {
    platform::closeFile(fd_);
    fd_ = -1;
    errno = EINVAL;
  }
  if (fd_ < 0) {
    const int e = errno;
    dropListing(std::exchange(listed_, -1));
    if (e == ELOOP || e == EINVAL) {
      return failed(Error(Errc::Io, "can't write " + path +
                                        ": it was changed or replaced during the split, and is "
                                        "not the split's to write: move it away, and split "
                                        "again"));
    }
    return failed(fileError("write", path, e));
  }
  listOpenFile(listed_);
  const std::int64_t end = platform::seekFromEnd(fd_, backBy);
  if (end < 0) {
    err_ = failed(fileError("write", path));
    (void)close();
    return err_;
  }
  noteRestore(listed_, fd_, end + backBy, static_cast<std::size_t>(backBy));
  created_ = true;
  reopened_ = true;
  return std::nullopt;
}

MaybeError PartFile::drain() {
  (void)settle();
  return err_;
}

MaybeError PartFile::settle() {
  if (!writer_) return std::nullopt;
  MaybeError err = writer_->drain();
  if (err && !err_) err_ = err;
  return err;
}

MaybeError PartFile::waitForWrites() { return drain(); }

std::string PartFile::failedFile() const {
  // The writer's files come before the one this PartFile writes itself.
  std::string path = writer_ ? writer_->failedPath() : std::string();
  return path.empty() ? failedPath_ : path;
}

MaybeError PartFile::failed(MaybeError err) {
  if (err && failedPath_.empty()) failedPath_ = path_;
  return err;
}

MaybeError PartFile::flush() {
  if (err_) return err_;
  if (used_ == 0) return std::nullopt;
  if (auto err = open()) return err;
  if (!writer_) writer_ = std::make_unique<Writer>();
  const std::size_t n = used_;
  used_ = 0;
  err_ = writer_->submit(buf_, n, fd_, path_, false);
  return err_;
}

MaybeError PartFile::write(std::string_view data) {
  if (err_) return err_;
  if (fd_ < 0 && !toCreate_) return Error("write " + path_ + ": file is not open");
  written_ += data.size();
  if (used_ + data.size() <= writeBufferSize) {
    std::memcpy(buf_.get() + used_, data.data(), data.size());
    used_ += data.size();
    return std::nullopt;
  }
  if (data.size() >= writeBufferSize) {
    // Written at once, after what is queued: copying it into buffers would cost more than the wait.
    if (auto err = flush()) return err;
    if (auto err = open()) return err;
    if (auto err = drain()) return err;
    err_ = failed(writePart(fd_, data, path_));
    return err_;
  }
  // Fill the buffer up, hand it over, and go on in the next one.
  const std::size_t room = writeBufferSize - used_;
  std::memcpy(buf_.get() + used_, data.data(), room);
  used_ = writeBufferSize;
  if (auto err = flush()) return err;
  std::memcpy(buf_.get(), data.data() + room, data.size() - room);
  used_ = data.size() - room;
  return std::nullopt;
}

MaybeError PartFile::close() {
  if (fd_ < 0 && !toCreate_) {
    // Nothing open; a file closed in the background may still be being written.
    return settle();
  }
  MaybeError err = open();
  if (!err) err = drain();
  if (!err && used_ > 0) {
    err = err_ = failed(writePart(fd_, std::string_view(buf_.get(), used_), path_));
  }
  used_ = 0;
  // What was written over may have been longer than what took its place.
  if (fd_ >= 0 && !err && reopened_) {
    const std::int64_t end = platform::positionOf(fd_);
    if (end < 0 || platform::truncateTo(fd_, end) != 0) {
      err = err_ = failed(fileError("write", path_));
    }
  }
  if (fd_ >= 0 && !err) startWritebackOfLarge(fd_);
  if (fd_ >= 0 && closeFile(fd_) != 0 && !err) err = failed(fileError("write", path_));
  fd_ = -1;
  unlistOpenFile(std::exchange(listed_, -1));
  return err;
}

MaybeError PartFile::closeInBackground() {
  if (fd_ < 0 && !toCreate_) return std::nullopt;
  if (auto err = open()) return err;
  // After a failure the file is closed at once, as by `close`, and so is a reopened one, which
  // is cut where the writing ended.
  if (err_ || reopened_) return close();
  if (!writer_) writer_ = std::make_unique<Writer>();
  const std::size_t n = used_;
  used_ = 0;
  const int fd = fd_;
  fd_ = -1;
  err_ = writer_->submit(buf_, n, fd, path_, true, std::exchange(listed_, -1), folder_);
  return err_;
}

}  // namespace halvorix::output
