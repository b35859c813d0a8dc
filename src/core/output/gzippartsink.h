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
// third of the room left (256 KiB to 512 KiB) and goes to libdeflate, on its own; closer, an
// eighth (16 KiB at least), to zlib, with the 32 KiB before it as its dictionary.
//
// Its size is known only up to what is in flight: fileSize() is the gzip header plus, for every
// block given to the pool, the most it can deflate to as far as the sink has looked — stored, then
// the quick bound of libdeflate's fastest level, then its size — plus the text not yet given to a
// block, stored, plus the most the ending can add. Whenever that, with the next parts, would reach
// the room left, the sink settles: it looks at the oldest blocks' quick bounds (found on the pool
// ahead of every deflate, or by the sink itself when no thread has begun them), gives the filling
// block to the pool, and then waits for the oldest blocks' sizes while what that can still win is
// worth it (a sixty-fourth of the maximum). The quick bounds let most of a part's text be in
// flight at once, where stored bounds let only as much as the compressed room; a file's end waits
// for none of its blocks: they are written in order while the next files fill. The sizes, and so
// the cuts, depend only on the text and the level, never on the threads or their timing: the sink
// uses a block's bound or size only once it has waited for it, in an order the text decides.
//
// A file that waits for a finishing clause keeps its last byte, the «;» of its last row, out of
// deflate: the sink ends the stream there with a sync flush (byte-aligned, no final block), and
// then ends it as if no clause came: the «;» as the final block of a fresh deflater, and the
// trailer. The file is closed whole, a gzip member that imports as it is, whatever stops the run
// later (a second Ctrl-C, a failure), and the sink keeps only the CRC and the length of the text
// before the «;», and how long that ending is. A clause that comes is written over the ending by
// a fresh deflater as the final blocks, with the trailer, the CRC joined with crc32_combine; the
// part file puts the ending back should the process be stopped meanwhile. When no clause comes the
// file is left as it is. Nothing is read back, and a waiting file costs one record.
class GzipPartSink final : public split::PartSink {
 public:
  // zlib's default; chosen by the measurements beside the constructor's definition.
  static constexpr int defaultLevel = 6;
  // The most text of one block given to a worker, far below the maximum: libdeflate's pieces of
  // 512 KiB were 0.997 / 1.008 / 0.997 of gzip -6 of the whole dump on 64 MiB of the benchmark
  // shapes A / B / C, of 1 MiB 0.992 / 1.004 / 0.992, of 128 KiB 1.027 / 1.031 / 1.029, for want
  // of a dictionary; half a mebibyte keeps twice the threads busy on a part's text.
  static constexpr std::size_t blockSize = 512 * 1024;

  // `reserve`: the room kept below the maximum for what may be appended to a file later, until
  // the placement hands the sink the room it keeps (setRoom); a file is settled before its size
  // comes near the rest. `folder`: where the files are made, when the caller has it open.
  GzipPartSink(std::function<std::string(std::int64_t)> fileName, std::uint64_t maxFileSize,
               std::uint64_t reserve, int level = defaultLevel, FileFolder* folder = nullptr);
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
  void setRoom(std::uint64_t size) override { room_ = size; }
  bool sizesDependOnPieces() const noexcept override { return true; }
  [[nodiscard]] MaybeError finish() override;
  Removed removeFrom(std::int64_t number) override;

 private:
  // A file ended at its held «;», and ended once more after it: what the trailer needs of the
  // bytes before the «;», and the bytes of that ending, which a clause is written over.
  struct WaitingFile {
    std::int64_t number;
    std::uint32_t crc;
    std::uint32_t length;  // modulo 2^32, as the trailer keeps it
    char heldByte;
    std::int64_t endingSize;
  };
  // How far the sink has looked at a block of the current file: what its size counts it at.
  enum class Known { Stored, QuickBound, Size };
  // A block of the current file given to the pool, in order.
  struct Block {
    DeflatePool::Job* job;  // until it is written; its bound and size are then kept here
    std::uint64_t bound;    // what the file's size counts it at
    bool bounded;           // a quick bound was asked for
    bool fast;              // deflated by libdeflate
    Known known = Known::Stored;
    bool written = false;
    std::uint64_t quickBound = 0;
    std::uint64_t size = 0;
  };
  // A block in flight, in the order the blocks are written.
  struct InFlight {
    DeflatePool::Job* job;
    std::int64_t file;
    std::size_t block;      // its place among the file's blocks
    bool endsFile = false;  // the file's last block: the trailer follows, or the file waits
    bool held = false;      // the file waits for a clause in place of `heldByte`
    bool released = false;  // no clause comes: the file keeps its held byte
    char heldByte = 0;
  };

  [[nodiscard]] MaybeError endCurrent();
  // Gives the block being filled to the pool but for its last `keep` bytes, which begin the next
  // block after the dictionary the given text leaves; `bounded` asks for its quick bound.
  [[nodiscard]] MaybeError submitFilling(std::size_t keep, bool last, bool bounded);
  // Waits for the oldest block in flight and writes it, beginning or ending its file as it comes.
  [[nodiscard]] MaybeError writeOldest();
  // Writes blocks until none of file `number` is in flight.
  [[nodiscard]] MaybeError writeThrough(std::int64_t number);
  [[nodiscard]] MaybeError endWrittenFile(const InFlight& last);
  // Looks further at the current file's blocks, and gives the pool everything held but the last
  // byte, until what is held and `lookAhead` fit in the room left, or nothing more is worth it.
  [[nodiscard]] MaybeError settle(std::uint64_t lookAhead);
  void lookAtQuickBound(Block& block);
  void lookAtSize(Block& block);
  // Whether waiting for the sizes of the blocks counted at their quick bounds may still win room.
  bool sizesWorthWaitingFor() const noexcept;
  // Waits for the size of the oldest block counted at its quick bound when that is worth it;
  // gives whether it did.
  bool lookAtNextSize();
  // Writes `text` over the ending of the waiting file `w`: its held byte's place.
  [[nodiscard]] MaybeError completeWaiting(const WaitingFile& w, std::string_view text);
  // Ends the stream of a `file` that waits after `text`: final blocks and trailer.
  [[nodiscard]] MaybeError finishStream(PartFile& file, const std::string& name,
                                        std::string_view text, std::uint32_t crc,
                                        std::uint32_t length);
  // Notes `err`, a failure of file `file` (-1: the file being written, or the one before it whose
  // writing the part file's writer reports); gives it back.
  MaybeError failed(MaybeError err, std::int64_t file = -1);
  // What is held: the blocks given to the pool, at their bounds, and the filling block.
  std::uint64_t heldBound() const noexcept;
  // The compressed bytes the file can take, the header and the ending's allowance kept.
  std::uint64_t room() const noexcept;
  // The least text worth a block of its own when the sink settles, or a settling at all.
  std::uint64_t minSettle() const noexcept;

  const std::function<std::string(std::int64_t)> fileName_;
  const std::uint64_t maxFileSize_;
  // The size the placement fills the current file to (setRoom).
  std::uint64_t room_;
  const int level_;
  FileFolder* const folder_;
  std::int64_t fileNumber_ = 0;          // the number the next file gets
  bool open_ = false;                    // a current file has begun and is not ended
  MaybeError failure_;                   // the first failure; nothing is written after it
  std::int64_t failedFile_ = INT64_MAX;  // the first file that failed

  // The file being written: the oldest with blocks in flight, or the one written last.
  PartFile current_;
  std::int64_t writing_ = -1;  // its number
  std::uint32_t crc_ = 0;      // of its text written so far
  std::uint32_t length_ = 0;
  // An earlier file reopened for its end; kept, so that its block is allocated once.
  PartFile earlier_;
  std::unique_ptr<Deflater> closer_;  // the streams that complete waiting files
  std::vector<unsigned char> closerOut_;

  // The jobs: `filling_` takes the text appended, `inFlight_` are given to the pool in the order
  // they are written, `free_` wait for use. The current file's text is that of its blocks, then
  // the filling block's; the filling block's last byte stays out of the pool until more text
  // comes or the file ends, so that a held «;» never enters the stream.
  std::vector<std::unique_ptr<DeflatePool::Job>> jobs_;
  DeflatePool::Job* filling_ = nullptr;
  std::deque<InFlight> inFlight_;
  std::vector<DeflatePool::Job*> free_;
  bool held_ = false;  // the filling block's last byte is the current file's held «;»

  // The current file's blocks, and what the sink knows of them. The blocks still counted stored
  // are the last ones, from `firstStored_` on; those counted at their quick bound lie between
  // `firstQuick_` and it.
  std::vector<Block> blocks_;
  std::size_t firstStored_ = 0;
  std::size_t firstQuick_ = 0;
  std::uint64_t blocksBound_ = 0;  // of blocks_
  std::uint64_t knownBound_ = 0;   // of the blocks counted at their size
  // Of those counted at their quick bound, for blocks to zlib [0] and to libdeflate [1].
  std::uint64_t quickBounds_[2] = {};
  std::uint64_t blocksText_ = 0;     // bytes of text of blocks_
  std::uint64_t largestAppend_ = 0;  // in the current file: the look-ahead for the next part
  // Over the run, of the blocks whose size was looked at after their quick bound: both summed, by
  // kind as above, to tell what waiting for sizes still wins. The small blocks to zlib have a
  // dictionary that their quick bound lacks: it overstates them more.
  std::uint64_t boundedQuick_[2] = {};
  std::uint64_t boundedSize_[2] = {};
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
