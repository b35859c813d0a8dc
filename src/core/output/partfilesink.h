#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/output/partfile.h"
#include "core/output/partfilenames.h"
#include "core/split/partsink.h"

namespace halvorix::output {

// Writes the part files under the names `names` gives them. One file is open at a time; a file
// that waits for a finishing clause is closed and reopened when the clause comes.
class PartFileSink final : public split::PartSink {
 public:
  explicit PartFileSink(const PartFileNames& names) : names_(names) {}

  std::string fileName(std::int64_t number) const { return names_.fileName(number); }
  // Files begun so far.
  std::int64_t fileCount() const noexcept { return fileNumber_; }

  [[nodiscard]] MaybeError beginFile(std::string_view preamble) override;
  [[nodiscard]] MaybeError append(std::string_view text) override;
  [[nodiscard]] MaybeError holdLastByte() override { return std::nullopt; }
  [[nodiscard]] MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override;
  [[nodiscard]] MaybeError releaseHeldBytes() override { return std::nullopt; }
  std::uint64_t fileSize() const override { return current_.bytesWritten(); }
  [[nodiscard]] MaybeError finish() override { return current_.close(); }

 private:
  const PartFileNames& names_;
  std::int64_t fileNumber_ = 0;  // the number the next file gets
  PartFile current_;
  // An earlier file reopened for its finishing clause; kept, so that its block is allocated once.
  PartFile earlier_;
};

}  // namespace halvorix::output
