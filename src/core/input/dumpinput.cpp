#include "core/input/dumpinput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/input/archivelibrary.h"
#include "core/input/inputerrors.h"
#include "errors/commonerrors.h"
#include "errors/systemerror.h"
#include "platform/files.h"
#include "platform/inputfile.h"
#include "platform/readwait.h"
#include "platform/widepath.h"

namespace halvorix::input {

namespace {

// The first bytes of each compressed format.
DumpInput::Compression recognise(std::string_view start) {
  auto startsWith = [start](std::string_view magic) {
    return start.substr(0, magic.size()) == magic;
  };
  using namespace std::string_view_literals;
  if (startsWith("\x1f\x8b"sv)) return DumpInput::Compression::Gzip;
  if (startsWith("BZh"sv) && start.size() > 3 && start[3] >= '1' && start[3] <= '9') {
    return DumpInput::Compression::Bzip2;
  }
  if (startsWith("\xfd"
                 "7zXZ\0"sv))
    return DumpInput::Compression::Xz;
  if (startsWith("\x28\xb5\x2f\xfd"sv)) return DumpInput::Compression::Zstd;
  return DumpInput::Compression::None;
}

const char* formatName(DumpInput::Compression c) {
  switch (c) {
    case DumpInput::Compression::Gzip:
      return "gzip";
    case DumpInput::Compression::Bzip2:
      return "bzip2";
    case DumpInput::Compression::Xz:
      return "xz";
    case DumpInput::Compression::Zstd:
      return "zstd";
    case DumpInput::Compression::None:
      break;
  }
  return "plain";
}

// How much libarchive asks of the file at a time.
constexpr std::size_t rawBlockSize = 64 * 1024;

}  // namespace

DumpInput::DumpInput(int fd, bool ownsFd, std::string path, const CancelFlag* canceled)
    : fd_(fd), ownsFd_(ownsFd), path_(std::move(path)), canceled_(canceled) {}

DumpInput::~DumpInput() {
  if (archive_ != nullptr) archiveLibrary_->readFree(archive_);
  if (ownsFd_ && fd_ >= 0) platform::closeFile(fd_);
}

Result<std::unique_ptr<DumpInput>> DumpInput::open(const std::string& path,
                                                   const CancelFlag* canceled) {
  const bool standardInput = path == "-";
  // A FIFO opened before its writer would make the first read wait: with a cancel flag, the
  // wait is in awaitInput, where a cancel ends it. poll(2) reports no end on a FIFO that no writer
  // has opened yet. Standard input is shared and read as it is.
  const platform::OpenedInput opened =
      standardInput ? platform::standardInput() : platform::openInput(path, canceled != nullptr);
  if (opened.kind == platform::InputKind::Directory) {
    if (opened.fd >= 0) platform::closeFile(opened.fd);
    // pg_dump -Fd writes its table of contents as toc.dat beside a file per table.
    std::error_code ec;
    if (std::filesystem::exists(platform::pathOf(path) / "toc.dat", ec)) {
      return pgDumpArchiveError(path, true);
    }
    return Error(Errc::DumpNotFile, path + " is a folder, not a file: choose the dump inside it");
  }
  if (opened.fd < 0) return dumpFileError("open", path);
  std::unique_ptr<DumpInput> in(new DumpInput(opened.fd, !standardInput, path, canceled));
  if (opened.kind == platform::InputKind::Regular) {
    in->size_ = opened.size;
  } else {
    in->awaits_ = canceled != nullptr;
    in->awaitNext_ = in->awaits_;
  }
  if (auto err = in->readFirstBlock()) return *err;
  return in;
}

MaybeError DumpInput::awaitInput() {
  const int wakeFd = canceled_->wakeFd();
  const int timeout = wakeFd >= 0 ? -1 : CancelFlag::pollInterval;
  for (;;) {
    if (auto err = CancelFlag::check(canceled_)) return err;
    switch (platform::awaitReadable(fd_, wakeFd, timeout)) {
      case platform::ReadWait::Readable:
        return std::nullopt;  // bytes, the end, or a failure the read tells
      case platform::ReadWait::WokenUp:
        return canceledError;
      case platform::ReadWait::Failed:
        return dumpFileError("read", path_);
      case platform::ReadWait::TimedOut:
        break;
    }
  }
}

ReadResult DumpInput::readFile(char* buf, std::size_t len) {
  for (;;) {
    // A regular file never waits here: awaitNext_ and awaits_ are set only for input that can
    // stall. Such input is waited for before its first read (a FIFO opened before its writer
    // would read as ended), and then only when a read finds nothing there.
    if (awaitNext_) {
      if (auto err = awaitInput()) return {0, std::move(err)};
      awaitNext_ = false;
    }
    const std::int64_t n = awaits_ && readsNowait_ ? platform::readNowait(fd_, buf, len)
                                                   : platform::readFrom(fd_, buf, len);
    if (n >= 0) {
      awaitNext_ = awaits_ && !readsNowait_;
      fileRead_.fetch_add(n, std::memory_order_relaxed);
      return {static_cast<std::size_t>(n), std::nullopt};
    }
    if (!awaits_ || errno == EINTR) {
      if (errno == EINTR) continue;
      return {0, dumpFileError("read", path_)};
    }
    if (readsNowait_ && (errno == EOPNOTSUPP || errno == EINVAL)) {
      readsNowait_ = false;  // no such reads here: wait before every read instead
      awaitNext_ = true;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      awaitNext_ = true;  // nothing there yet (also from a non-blocking standard input)
    } else {
      return {0, dumpFileError("read", path_)};
    }
  }
}

ReadResult DumpInput::readFull(char* buf, std::size_t len) {
  std::size_t got = 0;
  while (got < len) {
    auto r = readFile(buf + got, len - got);
    got += r.n;
    if (r.err) return {got, r.err};
    if (r.n == 0) break;
  }
  return {got, std::nullopt};
}

MaybeError DumpInput::readFirstBlock() {
  raw_.resize(firstBlockSize);
  auto r = readFull(raw_.data(), raw_.size());
  if (r.err) return r.err;
  raw_.resize(r.n);
  compression_ = recognise(raw_);
  if (compression_ == Compression::None) {
    firstIsAll_ = raw_.size() < firstBlockSize;
    first_ = std::move(raw_);
    raw_.clear();
    return std::nullopt;
  }
  rawBlock_.reset(new char[rawBlockSize]);
  rawPending_ = true;
  if (compression_ == Compression::Gzip) {
    gzip_ = std::make_unique<GzipDecoder>();
  } else if (auto err = openArchive()) {
    return err;
  }
  first_.resize(firstBlockSize);
  std::size_t got = 0;
  while (got < first_.size()) {
    auto d = readDecompressed(first_.data() + got, first_.size() - got);
    got += d.n;
    if (d.err) return d.err;
    if (d.n == 0) break;
  }
  first_.resize(got);
  firstIsAll_ = archiveEnded_ || gzipEnded_;
  return std::nullopt;
}

MaybeError DumpInput::openArchive() {
  std::string why;
  archiveLibrary_ = ArchiveLibrary::get(&why);
  if (archiveLibrary_ == nullptr) {
    return Error(Errc::Io, "can't read " + path_ + " (libarchive, which reads " +
                               formatName(compression_) + ", could not be loaded: " + why +
                               "): install libarchive13, or decompress the dump first");
  }
  const ArchiveLibrary& lib = *archiveLibrary_;
  archive_ = lib.readNew();
  if (archive_ == nullptr) return dumpFileError("read", path_, ENOMEM);
  // Each filter may also bid for what it does not handle itself, so only the four are enabled;
  // the raw format takes the decompressed bytes as they are.
  lib.supportFilterGzip(archive_);
  lib.supportFilterBzip2(archive_);
  lib.supportFilterXz(archive_);
  lib.supportFilterZstd(archive_);
  lib.supportFormatRaw(archive_);
  lib.supportFormatEmpty(archive_);
  if (lib.readOpen(archive_, this, nullptr, &DumpInput::archiveRead, nullptr) != ARCHIVE_OK) {
    return damaged();
  }
  struct archive_entry* entry = nullptr;
  const int header = lib.readNextHeader(archive_, &entry);
  if (header == ARCHIVE_EOF) {
    archiveEnded_ = true;  // the stream holds nothing
    return std::nullopt;
  }
  if (header != ARCHIVE_OK && header != ARCHIVE_WARN) return damaged();
  return std::nullopt;
}

ssize_t DumpInput::archiveRead(struct archive* /*a*/, void* self, const void** block) {
  auto* in = static_cast<DumpInput*>(self);
  if (in->rawPending_) {
    in->rawPending_ = false;
    *block = in->raw_.data();
    return static_cast<ssize_t>(in->raw_.size());
  }
  auto r = in->readFile(in->rawBlock_.get(), rawBlockSize);
  if (r.err) {
    in->archiveCanceled_ = r.err->code() == Errc::Canceled;
    in->archiveLibrary_->setError(in->archive_, EIO, "%s", r.err->message().c_str());
    return -1;
  }
  in->fileEnded_ = r.n == 0;
  *block = in->rawBlock_.get();
  return static_cast<ssize_t>(r.n);
}

ReadResult DumpInput::readArchive(char* buf, std::size_t len) {
  if (archiveEnded_) return {0, std::nullopt};
  const la_ssize_t n = archiveLibrary_->readData(archive_, buf, len);
  if (n > 0) return {static_cast<std::size_t>(n), std::nullopt};
  if (n == 0) {
    archiveEnded_ = true;
    return {0, std::nullopt};
  }
  return {0, damaged()};
}

ReadResult DumpInput::readGzip(char* buf, std::size_t len) {
  if (gzipEnded_) return {0, std::nullopt};
  for (;;) {
    if (gzip_->needsInput() && !fileEnded_) {
      if (rawPending_) {
        rawPending_ = false;
        gzip_->feed(raw_.data(), raw_.size());
      } else {
        auto r = readFile(rawBlock_.get(), rawBlockSize);
        if (r.err) return {0, std::move(r.err)};
        fileEnded_ = r.n == 0;
        gzip_->feed(rawBlock_.get(), r.n);
      }
    }
    const GzipDecoder::Step step = gzip_->decode(buf, len, fileEnded_);
    switch (step.status) {
      case GzipDecoder::Status::Going:
        if (step.produced == 0) continue;
        return {step.produced, std::nullopt};
      case GzipDecoder::Status::End:
        gzipEnded_ = true;
        return {step.produced, std::nullopt};
      case GzipDecoder::Status::Damaged:
        return {step.produced, damagedStreamError(path_, "gzip", gzip_->why())};
      case GzipDecoder::Status::Truncated:
        return {step.produced, truncatedStreamError(path_, "gzip", gzip_->why())};
    }
  }
}

ReadResult DumpInput::readDecompressed(char* buf, std::size_t len) {
  return compression_ == Compression::Gzip ? readGzip(buf, len) : readArchive(buf, len);
}

Error DumpInput::damaged() const {
  // The read libarchive waited for was ended by a cancel: the stream is not at fault.
  if (archiveCanceled_) return canceledError;
  const char* error = archiveLibrary_->errorString(archive_);
  const std::string why = error != nullptr ? error : "unknown error";
  // libarchive has no code for a stream cut short; its readers say so in these words («truncated
  // bzip2 input», «Truncated zstd input», lzma's «No progress is possible») once the file has
  // ended. Anything else is damage, the safe side: the run then keeps nothing it wrote.
  const bool cut = fileEnded_ && (why.find("runcated") != std::string::npos ||
                                  why.find("No progress is possible") != std::string::npos);
  return cut ? truncatedStreamError(path_, formatName(compression_), why)
             : damagedStreamError(path_, formatName(compression_), why);
}

ReadResult DumpInput::checked(const char* buf, ReadResult r) {
  // On a read-ahead thread where the dump is large: 1 MiB blocks, memchr at memory speed.
  if (const void* nul = r.n > 0 ? std::memchr(buf, 0, r.n) : nullptr) {
    const auto before = static_cast<std::size_t>(static_cast<const char*>(nul) - buf);
    const std::int64_t at = textRead_ + static_cast<std::int64_t>(before);
    textRead_ += static_cast<std::int64_t>(before);
    return {
        before,
        nulByteError(path_, at, compression_ == Compression::None ? "" : formatName(compression_))};
  }
  textRead_ += static_cast<std::int64_t>(r.n);
  return r;
}

ReadResult DumpInput::readSome(char* buf, std::size_t len) {
  if (auto err = CancelFlag::check(canceled_)) return {0, std::move(err)};
  if (firstPos_ < first_.size()) {
    const std::size_t n = std::min(len, first_.size() - firstPos_);
    std::memcpy(buf, first_.data() + firstPos_, n);
    firstPos_ += n;
    if (firstPos_ == first_.size()) {
      first_.clear();
      first_.shrink_to_fit();
      firstPos_ = 0;
    }
    return checked(buf, {n, std::nullopt});
  }
  if (firstIsAll_) return {0, std::nullopt};
  return checked(
      buf, compression_ == Compression::None ? readFile(buf, len) : readDecompressed(buf, len));
}

}  // namespace halvorix::input
