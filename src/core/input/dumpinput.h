#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/input/bytesource.h"
#include "core/input/cancelflag.h"
#include "core/input/gzipdecoder.h"
#include "errors/error.h"

struct archive;

namespace halvorix::input {

struct ArchiveLibrary;

// The dump as the split reads it, opened once: a regular file, a pipe, a FIFO or standard input
// ("-"), plain or compressed with gzip, bzip2, xz or zstd. compression is recognised by the first
// bytes, never by the name; gzip is undone by GzipDecoder, which checks every member's CRC-32 and
// length, the others through libarchive's raw format (whose xz and zstd readers check theirs).
//
// Every read is also checked for a NUL byte, which no SQL text holds: binary data after a text
// start ends the input with an error of kind Errc::BinaryInput, at the block that holds it. A
// compressed stream that turns out damaged ends it with Errc::Damaged, one cut short with
// Errc::Truncated; the text before either has already been delivered, and only the damaged one
// makes it worthless.
//
// Opening reads the first block, so that the text check can look at the start of the dump; the
// first read delivers that block again, so input that cannot be read twice (a pipe) is read once.
// Reads are one call per block of the caller's size; a plain dump goes straight from read(2) into
// the caller's buffer. A cancel request ends the input with canceledError at the next read, also in
// the middle of a long statement; a read that waits for a pipe, a FIFO or standard input (also
// the decompressor's, and opening's) ends at once with it. Such input is waited for with poll(2)
// on the file and the cancel's wake-up descriptor when there is nothing to read; a regular file is
// read without that, as its reads never wait on a writer.
class DumpInput final : public ByteSource {
 public:
  enum class Compression : std::uint8_t {
    None,
    Gzip,
    Bzip2,
    Xz,
    Zstd,
  };

  // How much of the (decompressed) start of the dump opening reads for the text check.
  static constexpr std::size_t firstBlockSize = 64 * 1024;

  // Opens path ("-": standard input) and reads its first block. Fails for what cannot be opened
  // or read, for a directory (a pg_dump archive of the directory format told as such), and for a
  // compressed start that cannot be decompressed; every error names the path. A FIFO without a
  // writer yet is waited for only with a cancel flag: without one, opening blocks until a writer
  // comes.
  [[nodiscard]] static Result<std::unique_ptr<DumpInput>> open(
      const std::string& path, const CancelFlag* canceled = nullptr);
  ~DumpInput() override;
  DumpInput(const DumpInput&) = delete;
  DumpInput& operator=(const DumpInput&) = delete;

  ReadResult readSome(char* buf, std::size_t len) override;

  // The start of the dump as text (decompressed), at most firstBlockSize bytes, and whether it is
  // the whole dump.
  std::string_view firstBlock() const noexcept { return first_; }
  bool firstBlockIsAll() const noexcept { return firstIsAll_; }
  Compression compression() const noexcept { return compression_; }
  // The file's size in bytes when it is a regular file, otherwise -1 (a pipe has no size).
  std::int64_t size() const noexcept { return size_; }
  // Bytes taken from the file so far: compressed bytes for a compressed dump, so that progress
  // follows the file. May be asked while another thread reads.
  std::int64_t bytesRead() const noexcept { return fileRead_.load(std::memory_order_relaxed); }

 private:
  DumpInput(int fd, bool ownsFd, std::string path, const CancelFlag* canceled);
  [[nodiscard]] MaybeError readFirstBlock();
  [[nodiscard]] MaybeError openArchive();
  // The error of a compressed stream that cannot be read on, naming the file; canceledError when
  // it was a cancel that ended the read.
  Error damaged() const;
  // Waits until the file has bytes, its end or a failure to read, or the run is canceled.
  [[nodiscard]] MaybeError awaitInput();
  // Reads from the file until len bytes are there or the file ends.
  ReadResult readFull(char* buf, std::size_t len);
  ReadResult readFile(char* buf, std::size_t len);
  // Reads what is there, -1 with EAGAIN when nothing is.
  ReadResult readArchive(char* buf, std::size_t len);
  static ssize_t archiveRead(struct archive* a, void* self, const void** block);
  ReadResult readGzip(char* buf, std::size_t len);
  ReadResult readDecompressed(char* buf, std::size_t len);
  // The text of a read, `n` bytes at `buf`, checked for a NUL byte.
  ReadResult checked(const char* buf, ReadResult r);

  int fd_;
  bool ownsFd_;
  std::string path_;
  const CancelFlag* canceled_;
  // Input that can stall (a pipe, a FIFO, standard input) when a cancel may come: it is waited for
  // in awaitInput, where the cancel wakes it, whenever a read would wait. Reads that do not wait
  // (preadv2 with RWF_NOWAIT) tell when: then flowing input costs one system call per read, as a
  // regular file does; where the system has none, every read is waited for first.
  bool awaits_ = false;
  bool awaitNext_ = false;  // wait before the next read
  bool readsNowait_ = true;
  std::int64_t size_ = -1;
  std::atomic<std::int64_t> fileRead_ = 0;
  std::int64_t textRead_ = 0;  // text delivered by reads (decompressed), for the NUL's offset
  Compression compression_ = Compression::None;

  // The first block: for a plain dump the file's first bytes, for a compressed one its first
  // decompressed bytes. `firstPos_` is how much of it reads have delivered.
  std::string first_;
  std::size_t firstPos_ = 0;
  bool firstIsAll_ = false;

  // For a compressed dump: the file's first bytes, read to recognise the compression and handed
  // to libarchive before anything else, and the block libarchive reads the rest into.
  std::string raw_;
  bool rawPending_ = false;
  std::unique_ptr<char[]> rawBlock_;
  const ArchiveLibrary* archiveLibrary_ = nullptr;  // loaded for the first such dump
  struct archive* archive_ = nullptr;
  bool archiveEnded_ = false;
  bool archiveCanceled_ = false;  // a read for libarchive ended with the cancel
  bool fileEnded_ = false;        // a read for libarchive or the gzip decoder found the file's end
  // For a gzip dump, instead of libarchive; the compressed bytes are raw_ and then rawBlock_.
  std::unique_ptr<GzipDecoder> gzip_;
  bool gzipEnded_ = false;
};

}  // namespace halvorix::input
