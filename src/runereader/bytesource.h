#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::runereader {

// What one read of a byte source delivered: `n` bytes, then possibly a failure. A read that
// delivers nothing and reports no failure is the end of the input.
struct ReadResult {
  std::size_t n = 0;
  MaybeError err;
};

// A source of bytes, read front to back. One virtual call per block, never per byte.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `len` bytes into `buf`.
  virtual ReadResult ReadSome(char* buf, std::size_t len) = 0;
};

// A byte source over a text held in memory; the text must outlive the source.
class StringByteSource final : public ByteSource {
 public:
  explicit StringByteSource(std::string_view text) : text_(text) {}
  ReadResult ReadSome(char* buf, std::size_t len) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace halvorix::runereader
