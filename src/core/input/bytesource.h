#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "errors/error.h"

namespace halvorix::input {

// What one read of a byte source delivered: `n` bytes, then possibly a failure. A read that
// delivers nothing and reports no failure is the end of the input.
struct ReadResult {
  std::size_t n = 0;
  MaybeError err;
};

// A block of bytes a source lends instead of copying it into the reader's buffer: `n` bytes at
// `data`, then possibly a failure, as for ReadResult. The borrower may also write the `lendGap`
// bytes before `data`, to put bytes of the block before in front of it. A block stays valid until
// the block after the next one is asked for.
struct LentBlock {
  char* data = nullptr;
  std::size_t n = 0;
  MaybeError err;
};
inline constexpr std::size_t lendGap = 64;

// A source of bytes, read front to back. One virtual call per block, never per byte.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads at most `len` bytes into `buf`.
  virtual ReadResult readSome(char* buf, std::size_t len) = 0;
  // Whether the source lends blocks of its own (`lendBlock`), which a reader then uses instead of
  // `readSome`.
  virtual bool lends() const noexcept { return false; }
  virtual LentBlock lendBlock() { return {}; }
};

// A byte source over a text held in memory; the text must outlive the source.
class StringByteSource final : public ByteSource {
 public:
  explicit StringByteSource(std::string_view text) : text_(text) {}
  ReadResult readSome(char* buf, std::size_t len) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace halvorix::input
