#pragma once

#include <algorithm>
#include <string>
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
