#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/input/bytesource.h"
#include "errors/error.h"

namespace halvorix::test::testing {

// A byte source over a text that hands out at most `piece` bytes per read, as a pipe or a slow
// disk may; at the text's end it gives `atEnd` (none: the end of the input) at every read.
class PiecewiseByteSource final : public input::ByteSource {
 public:
  PiecewiseByteSource(std::string text, std::size_t piece, MaybeError atEnd = std::nullopt)
      : text_(std::move(text)), piece_(piece), atEnd_(std::move(atEnd)) {}
  input::ReadResult readSome(char* buf, std::size_t len) override {
    if (pos_ == text_.size()) return {0, atEnd_};
    const std::size_t n = std::min({len, piece_, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string text_;
  std::size_t piece_;
  MaybeError atEnd_;
  std::size_t pos_ = 0;
};

}  // namespace halvorix::test::testing

namespace halvorix::test::testing {

// A byte source over a text whose first read ends after `cut` bytes; every read after it gives
// as much as is asked for. Tried at every `cut`, it puts the end of a read at every byte.
class CutByteSource final : public input::ByteSource {
 public:
  CutByteSource(std::string_view text, std::size_t cut) : text_(text), cut_(cut) {}
  input::ReadResult readSome(char* buf, std::size_t len) override {
    const std::size_t limit = pos_ < cut_ ? cut_ - pos_ : text_.size() - pos_;
    const std::size_t n = std::min({len, limit, text_.size() - pos_});
    text_.copy(buf, n, pos_);
    pos_ += n;
    return {n, std::nullopt};
  }

 private:
  std::string_view text_;
  std::size_t cut_;
  std::size_t pos_ = 0;
};

}  // namespace halvorix::test::testing
