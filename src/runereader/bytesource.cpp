/*
 * Hands out an in-memory text block by block.
 */
#include "runereader/bytesource.h"

#include <algorithm>
#include <cstring>

namespace halvorix::runereader {

ReadResult StringByteSource::ReadSome(char* buf, std::size_t len) {
  const std::size_t n = std::min(len, text_.size() - pos_);
  // memcpy must not be given a null pointer, even for zero bytes.
  if (n > 0) std::memcpy(buf, text_.data() + pos_, n);
  pos_ += n;
  return {n, std::nullopt};
}

}  // namespace halvorix::runereader
