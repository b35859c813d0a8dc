/*
 * Serves a text held in memory block by block, moving a position forward until nothing is left.
 */
#include "core/input/bytesource.h"

#include <algorithm>
#include <cstring>

namespace halvorix::input {

ReadResult StringByteSource::readSome(char* buf, std::size_t len) {
  const std::size_t n = std::min(len, text_.size() - pos_);
  if (n > 0) std::memcpy(buf, text_.data() + pos_, n);
  pos_ += n;
  return {n, std::nullopt};
}

}  // namespace halvorix::input
