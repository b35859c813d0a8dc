/*
 * Keeps a running count of the SQL in each file while passing the calls on to the wrapped sink,
 * and folds that count into the size it reports. beginFile has to come before append, which adds
 * to the newest count.
 */
#include "core/output/sqlboundsink.h"

#include <algorithm>

namespace halvorix::output {

SqlBoundSink::SqlBoundSink(std::unique_ptr<split::PartSink> sink, std::uint64_t maxFileSize,
                           std::uint64_t maxSqlSize)
    : sink_(std::move(sink)), maxFileSize_(maxFileSize), maxSqlSize_(maxSqlSize) {}

MaybeError SqlBoundSink::beginFile(std::string_view preamble) {
  sqlSizes_.push_back(preamble.size());
  return sink_->beginFile(preamble);
}

MaybeError SqlBoundSink::append(std::string_view text) {
  sqlSizes_.back() += text.size();
  return sink_->append(text);
}

MaybeError SqlBoundSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  // The held byte was already counted when appended, so only the difference is added: a 30-byte
  // text in its place adds 29.
  sqlSizes_[static_cast<std::size_t>(number)] += text.size() - 1;
  return sink_->replaceHeldByte(number, text);
}

std::uint64_t SqlBoundSink::fileSize() const {
  const std::uint64_t file = sink_->fileSize();
  if (sqlSizes_.empty()) return file;
  // SQL at its limit reads as a file at the maximum.
  const std::uint64_t sql = sqlSizes_.back() + maxFileSize_;
  // The maximum is added before maxSqlSize_ is subtracted so that the unsigned result cannot wrap
  // below zero. With limits of 2 MB and 8 MB, 7 MB of SQL reads as at least 1 MB, and 8 MB as 2
  // MB.
  return sql > maxSqlSize_ ? std::max(file, sql - maxSqlSize_) : file;
}

std::uint64_t SqlBoundSink::sqlSize(std::int64_t number) const noexcept {
  const auto n = static_cast<std::size_t>(number);
  return n < sqlSizes_.size() ? sqlSizes_[n] : 0;
}

}  // namespace halvorix::output
