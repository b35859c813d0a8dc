#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/output/partfile.h"
#include "core/output/partfilenames.h"
#include "core/split/partsink.h"

namespace halvorix::output {

// Writes the part files under the names `names` gives them. A file that waits for a finishing
// clause is closed and reopened when the clause comes.
//
// Files go to disk through two PartFiles in turn, each with its writer thread, so that a file is
// written while the one before it is still being written: the copy into the kernel and the
// page cache's new pages are most of a plain split's work, and one writer thread left the scan
// waiting for it: 1 GiB of long escaped strings split at 2 MiB in 0.208 s with one writer and in
// 0.170 s with two on a 15-core machine, 0.207 and 0.196 s on two of its cores (fastest of 5,
// alternating); other dumps, bound by the scan, stayed as they were. A failure ends the run as if
// the files had been written one after the other:
// the first failed file is reported, and a file begun after it that is on disk is removed again,
// so that none follows the failed one.
class PartFileSink final : public split::PartSink {
 public:
  explicit PartFileSink(PartFileNames& names) : names_(names) {}

  std::string fileName(std::int64_t number) const { return names_.fileName(number); }
  // Files begun so far.
  std::int64_t fileCount() const noexcept { return fileNumber_; }

  [[nodiscard]] MaybeError beginFile(std::string_view preamble) override;
  [[nodiscard]] MaybeError append(std::string_view text) override;
  [[nodiscard]] MaybeError holdLastByte() override { return std::nullopt; }
  [[nodiscard]] MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override;
  [[nodiscard]] MaybeError releaseHeldBytes() override { return std::nullopt; }
  std::uint64_t fileSize() const override { return current().bytesWritten(); }
  [[nodiscard]] MaybeError finish() override;
  Removed removeFrom(std::int64_t number) override;

 private:
  // File n goes through files_[n % 2].
  PartFile& current() noexcept { return files_[(fileNumber_ + 1) % 2]; }
  const PartFile& current() const noexcept { return files_[(fileNumber_ + 1) % 2]; }
  PartFile& next() noexcept { return files_[fileNumber_ % 2]; }
  // Ends the run after `err`, a failure of one of files_: waits until both are closed, removes a
  // file begun after the first failed one, and gives that one's failure. Every later call gives
  // it again.
  [[nodiscard]] MaybeError fail(Error err);
  // Waits until both files_ have written everything handed to them.
  [[nodiscard]] MaybeError waitForBoth();

  PartFileNames& names_;         // also the folder the files are made in
  std::int64_t fileNumber_ = 0;  // the number the next file gets
  PartFile files_[2];
  // An earlier file reopened for its finishing clause; kept, so that its block is allocated once.
  PartFile earlier_;
  MaybeError failure_;           // the failure that ended the run
  std::int64_t failedFile_ = 0;  // the file whose failure ended it
};

}  // namespace halvorix::output
