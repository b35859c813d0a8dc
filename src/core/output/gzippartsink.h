#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/output/deflatepool.h"
#include "core/output/deflater.h"
#include "core/output/partfile.h"
#include "core/split/partsink.h"

namespace halvorix::output {

// Writes the part files gzip-compressed, each one complete gzip member holding the text a plain
// part file would hold, under the path `fileName` gives for its number («…_3.sql.gz»). For uploads
// whose limit counts the compressed bytes: the maximum holds for the files as written.
//
// The text is deflated in blocks of up to `blockSize` on a DeflatePool, one thread a core, while
// the dump is scanned, each block ended byte-aligned (a sync flush), the blocks written in order
// as one deflate stream, their CRCs joined with crc32_combine. Far from the maximum a block is a
// third of the room left (256 KiB to 1 MiB) and goes to libdeflate, on its own; closer, an eighth
// (16 KiB at least), to zlib, with the 32 KiB before it as its dictionary. A few blocks are in
// flight at a time (`jobCount`); the oldest is waited for and written when its buffers are needed
// again.
//
// Its size is known only up to what is in flight: fileSize() is the compressed bytes written, plus
// for every block in flight and for the text not yet given to a block the most deflate can make of
// it (stored, with the overhead of its blocks), plus the most the ending can add. Far below the
// maximum that bound is loose and costs nothing; close to it, whenever what it holds would reach
// the room left, the sink settles: it writes the oldest blocks, the likeliest done, until what is
// left in flight fits, and when none is left gives the filling block to the pool in two blocks and
// waits for them, which makes the size so far exact. Each exact size shrinks the room by the
// compression ratio, so a file gets about ratio × ln(maximum ÷ last settling) of them. The sizes,
// and so the cuts, depend only on the text and the level, never on the threads' timing.
//
// A file that waits for a finishing clause keeps its last byte, the «;» of its last row, out of
// deflate: the sink ends the stream there with a sync flush (byte-aligned, no final block), closes
// the file and keeps only the CRC and the length of what it holds. The clause, or the «;» when no
// clause comes, is appended later by a fresh deflater as the final blocks, with the trailer; the
// CRC is joined with crc32_combine. Nothing is read back, and a waiting file costs one record.
class GzipPartSink final : public split::PartSink {
 public:
  // zlib's default; chosen by the measurements beside the constructor's definition.
  static constexpr int defaultLevel = 6;
  // The most text of one block given to a worker, far below the maximum: libdeflate's pieces of
  // 1 MiB were 0.992 / 1.004 / 0.992 of gzip -6 of the whole dump on 64 MiB of the benchmark
  // shapes A / B / C, of 128 KiB 1.027 / 1.031 / 1.029, for want of a dictionary.
  static constexpr std::size_t blockSize = 1024 * 1024;
  // Blocks whose buffers the sink keeps: one being filled, the others deflated or queued.
  static constexpr std::size_t jobCount = 6;

  // `reserve`: the room the placement keeps below the maximum for what it may append to a file
  // later (a finishing clause); a file is settled before its size comes that close.
  GzipPartSink(std::function<std::string(std::int64_t)> fileName, std::uint64_t maxFileSize,
               std::uint64_t reserve, int level = defaultLevel);
  ~GzipPartSink() override;
  GzipPartSink(const GzipPartSink&) = delete;
  GzipPartSink& operator=(const GzipPartSink&) = delete;

  std::string fileName(std::int64_t number) const { return fileName_(number); }
  // Files begun so far.
  std::int64_t fileCount() const noexcept { return fileNumber_; }

  [[nodiscard]] MaybeError beginFile(std::string_view preamble) override;
  [[nodiscard]] MaybeError append(std::string_view text) override;
  [[nodiscard]] MaybeError holdLastByte() override;
  [[nodiscard]] MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override;
  [[nodiscard]] MaybeError releaseHeldBytes() override;
  std::uint64_t fileSize() const override;
  bool sizesDependOnPieces() const noexcept override { return true; }
  [[nodiscard]] MaybeError finish() override;
  Removed removeFrom(std::int64_t number) override;

 private:
  // A file ended at its held «;»: what the trailer needs of the bytes it already holds.
  struct WaitingFile {
    std::int64_t number;
    std::uint32_t crc;
    std::uint32_t length;  // modulo 2^32, as the trailer keeps it
    char heldByte;
  };

  [[nodiscard]] MaybeError endCurrent();
  // Gives the block being filled to the pool but for its last `keep` bytes, which begin the next
  // block after the dictionary the given text leaves.
  [[nodiscard]] MaybeError submitFilling(std::size_t keep, bool last);
  // Waits for the oldest block in flight and writes it.
  [[nodiscard]] MaybeError writeOldest();
  // Writes blocks, and gives the pool everything held but the last byte, until what is held, at
  // its bound, and `lookAhead` fit in the room left, or the size so far is exact.
  [[nodiscard]] MaybeError settle(std::uint64_t lookAhead);
  [[nodiscard]] MaybeError completeWaiting(const WaitingFile& w, std::string_view text);
  // Ends the stream of a waiting `file` after `text`: final blocks and trailer.
  [[nodiscard]] MaybeError finishStream(PartFile& file, const std::string& name,
                                        std::string_view text, std::uint32_t crc,
                                        std::uint32_t length);
  // Notes `err`, a failure of file `file` (-1: the current one, or the one before it whose
  // writing the current file's writer reports); gives it back.
  MaybeError failed(MaybeError err, std::int64_t file = -1);
  // What is held: the blocks in flight and the filling block, each at the most it can deflate to.
  std::uint64_t heldBound() const noexcept;
  // The compressed bytes the file can still take, the ending's allowance kept.
  std::uint64_t room() const noexcept;

  const std::function<std::string(std::int64_t)> fileName_;
  const std::uint64_t maxFileSize_;
  const std::uint64_t reserve_;
  const int level_;
  std::int64_t fileNumber_ = 0;          // the number the next file gets
  bool open_ = false;                    // a current file has begun and is not ended
  MaybeError failure_;                   // the first failure; nothing is written after it
  std::int64_t failedFile_ = INT64_MAX;  // the first file that failed

  PartFile current_;
  // An earlier file reopened for its end; kept, so that its block is allocated once.
  PartFile earlier_;
  std::unique_ptr<Deflater> closer_;  // the streams that complete waiting files
  std::vector<unsigned char> closerOut_;

  // The blocks: `filling_` takes the text appended, `inFlight_` are given to the pool in the
  // order they are written, `free_` wait for use. The text appended to the current file is the
  // text of the blocks in flight, then the filling block's; the filling block's last byte stays
  // out of the pool until more text comes or the file ends, so that a held «;» never enters the
  // stream.
  std::vector<std::unique_ptr<DeflatePool::Job>> jobs_;
  DeflatePool::Job* filling_ = nullptr;
  std::deque<DeflatePool::Job*> inFlight_;
  std::vector<DeflatePool::Job*> free_;
  bool held_ = false;      // the filling block's last byte is the current file's held «;»
  std::uint32_t crc_ = 0;  // of the text written in the current file
  std::uint32_t length_ = 0;
  // Compressed bytes written, header included; bytes of text in flight and the bound on what they
  // deflate to.
  std::uint64_t settled_ = 0;
  std::uint64_t inFlightBytes_ = 0;
  std::uint64_t inFlightBound_ = 0;
  std::uint64_t largestAppend_ = 0;  // in the current file: the look-ahead for the next part
  std::deque<WaitingFile> waiting_;
  // Started with the first file; last, so that its threads stop before the blocks go.
  std::unique_ptr<DeflatePool> pool_;
};

// The size the file at `path` would have written by a GzipPartSink at `level`, one gzip member;
// nothing when that is more than `limit` (the count stops there, and a file too long to compress
// below it is not read at all) or when the file cannot be read. It tells whether a plain part over
// the maximum would fit compressed.
std::optional<std::uint64_t> gzippedSizeOf(const std::string& path, std::uint64_t limit,
                                           int level = GzipPartSink::defaultLevel);

}  // namespace halvorix::output
