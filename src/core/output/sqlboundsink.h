#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/split/partsink.h"

namespace halvorix::output {

// A part sink whose files hold at most so many bytes of SQL, besides the maximum of the file
// itself: a web tool reads the whole text of an uploaded part into memory and keeps what it
// runs, so a gzip part well under the upload limit can hold more SQL than the tool can take.
//
// It passes everything on to the sink it wraps, and tells the placement a file's size as the
// larger of that sink's and the SQL it holds shifted by the difference of the two limits, so that
// the placement, which cuts where a file's size reaches the maximum, cuts where either the file
// or its SQL reaches its limit, with its room for a finishing clause kept below both.
class SqlBoundSink final : public split::PartSink {
 public:
  SqlBoundSink(std::unique_ptr<split::PartSink> sink, std::uint64_t maxFileSize,
               std::uint64_t maxSqlSize);

  [[nodiscard]] MaybeError beginFile(std::string_view preamble) override;
  [[nodiscard]] MaybeError append(std::string_view text) override;
  [[nodiscard]] MaybeError holdLastByte() override { return sink_->holdLastByte(); }
  [[nodiscard]] MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override;
  [[nodiscard]] MaybeError releaseHeldBytes() override { return sink_->releaseHeldBytes(); }
  std::uint64_t fileSize() const override;
  void setRoom(std::uint64_t size) override { sink_->setRoom(size); }
  bool sizesDependOnPieces() const noexcept override { return sink_->sizesDependOnPieces(); }
  [[nodiscard]] MaybeError finish() override { return sink_->finish(); }
  Removed removeFrom(std::int64_t number) override { return sink_->removeFrom(number); }

  // The bytes of SQL in file `number`.
  std::uint64_t sqlSize(std::int64_t number) const noexcept;

 private:
  std::unique_ptr<split::PartSink> sink_;
  const std::uint64_t maxFileSize_;
  const std::uint64_t maxSqlSize_;
  std::vector<std::uint64_t> sqlSizes_;  // of every file begun, in order
};

}  // namespace halvorix::output
