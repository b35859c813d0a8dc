#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/output/partfile.h"
#include "core/split/partsink.h"

namespace halvorix::output {

// Writes the part files gzip-compressed, each one complete gzip member holding the text a plain
// part file would hold, under the path `fileName` gives for its number («…_3.sql.gz»). For uploads
// whose limit counts the compressed bytes: the maximum holds for the files as written.
//
// Its size is known only up to what deflate still holds: fileSize() is the compressed bytes that
// stand plus every byte given since the last flush, uncompressed, plus the most the block overhead
// and the ending can add. Far below the maximum that bound is loose and costs nothing; close to it
// the sink ends deflate's block (Z_BLOCK), which makes the bytes so far exact, whenever what it
// gave since would reach the room left. Each such flush shrinks the room by the compression
// ratio, so a file gets about ratio × ln(maximum ÷ last flush) of them.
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

  GzipPartSink(std::function<std::string(std::int64_t)> fileName, std::uint64_t maxFileSize,
               int level = defaultLevel);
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
  [[nodiscard]] MaybeError finish() override;

 private:
  struct deflater;
  // A file ended at its held «;»: what the trailer needs of the bytes it already holds.
  struct WaitingFile {
    std::int64_t number;
    std::uint32_t crc;
    std::uint32_t length;  // modulo 2^32, as the trailer keeps it
    char heldByte;
  };

  [[nodiscard]] MaybeError endCurrent();
  [[nodiscard]] MaybeError feed(std::string_view text, int flush);
  [[nodiscard]] MaybeError flushBlock();
  [[nodiscard]] MaybeError completeWaiting(const WaitingFile& w, std::string_view text);
  // Ends the stream of `d` into `file` after `text`: final blocks and trailer.
  [[nodiscard]] MaybeError finishStream(deflater& d, PartFile& file, const std::string& name,
                                        std::string_view text, std::uint32_t crc,
                                        std::uint32_t length);
  MaybeError failed(MaybeError err);

  const std::function<std::string(std::int64_t)> fileName_;
  const std::uint64_t maxFileSize_;
  const int level_;
  std::int64_t fileNumber_ = 0;  // the number the next file gets
  bool open_ = false;            // a current file has begun and is not ended
  MaybeError failure_;           // the first failure; nothing is written after it

  PartFile current_;
  // An earlier file reopened for its end; kept, so that its block is allocated once.
  PartFile earlier_;
  std::unique_ptr<deflater> deflater_;  // the current file's stream
  std::unique_ptr<deflater> closer_;    // the streams that complete waiting files
  // Text appended but not yet given to deflate. Its last byte stays here until more text comes or
  // the file ends, so that a held «;» has never entered the stream.
  std::string staged_;
  bool held_ = false;      // staged_'s last byte is the current file's held «;»
  std::uint32_t crc_ = 0;  // of the bytes given to deflate in the current file
  std::uint32_t length_ = 0;
  // Compressed bytes that stand, header included, as of the last flush (a partial byte counts
  // whole), and uncompressed bytes given to deflate since.
  std::uint64_t settled_ = 0;
  std::uint64_t givenSinceFlush_ = 0;
  std::uint64_t largestAppend_ = 0;  // in the current file: the look-ahead for the next part
  std::deque<WaitingFile> waiting_;
};

// The size the file at `path` would have written by a GzipPartSink at `level`, one gzip member;
// nothing when that is more than `limit` (the count stops there, and a file too long to compress
// below it is not read at all) or when the file cannot be read. It tells whether a plain part over
// the maximum would fit compressed.
std::optional<std::uint64_t> gzippedSizeOf(const std::string& path, std::uint64_t limit,
                                           int level = GzipPartSink::defaultLevel);

}  // namespace halvorix::output
