#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/split/partfile.h"
#include "core/split/partfilenames.h"
#include "core/split/partsink.h"

namespace halvorix::core {

// Writes the part files under the names `names` gives them. One file is open at a time; a file
// that waits for a finishing clause is closed and reopened when the clause comes.
class partFileSink final : public partSink {
 public:
  explicit partFileSink(const partFileNames& names) : names_(names) {}

  std::string getFileName(std::int64_t number) const { return names_.getFileName(number); }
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
  const partFileNames& names_;
  std::int64_t fileNumber_ = 0;  // the number the next file gets
  partFile current_;
  // An earlier file reopened for its finishing clause; kept, so that its block is allocated once.
  partFile earlier_;
};

}  // namespace halvorix::core
