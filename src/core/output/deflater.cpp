/*
 * Runs one zlib stream again and again: each call resets it, primes it with the dictionary, then
 * feeds the text and collects output until zlib has nothing pending.
 */
#include "core/output/deflater.h"

#include <zlib.h>

#include <algorithm>

namespace halvorix::output {

Deflater::Deflater(int level) : z_(std::make_unique<z_stream_s>()) {
  // Negative window bits select raw deflate; a failed init leaves `ready_` false, so every later
  // call gives nothing.
  ready_ = deflateInit2(z_.get(), level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

Deflater::~Deflater() {
  if (ready_) deflateEnd(z_.get());
}

std::optional<std::size_t> Deflater::deflate(std::string_view dictionary, std::string_view text,
                                             bool last, std::vector<unsigned char>& out) {
  z_stream& z = *z_;
  if (!ready_ || deflateReset(&z) != Z_OK) return std::nullopt;
  if (!dictionary.empty() &&
      deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                           static_cast<uInt>(dictionary.size())) != Z_OK) {
    return std::nullopt;
  }
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  std::size_t size = 0;
  if (out.empty()) out.resize(4096);
  // Runs once even for empty text, which still needs its flush or final block.
  do {
    // Fed at most 1 GiB at a time: zlib counts its input in 32 bits.
    const std::size_t chunk = std::min<std::size_t>(text.size(), 1u << 30);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(chunk);
    text.remove_prefix(chunk);
    // Only the last chunk flushes: 2.5 GiB goes as 1, 1 and 0.5 GiB, the first two with
    // Z_NO_FLUSH.
    const int mode = text.empty() ? flush : Z_NO_FLUSH;
    for (;;) {
      if (size == out.size()) out.resize(out.size() * 2);
      z.next_out = out.data() + size;
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - size, 1u << 30));
      const uInt room = z.avail_out;
      const int rc = ::deflate(&z, mode);
      size += room - z.avail_out;
      if (rc == Z_STREAM_END) return size;
      // Z_BUF_ERROR only means no progress was possible, as when the previous call exactly filled
      // the room.
      if (rc != Z_OK && rc != Z_BUF_ERROR) return std::nullopt;
      // Done with this input when deflate had room left over.
      if (z.avail_in == 0 && z.avail_out != 0 && mode != Z_FINISH) break;
    }
  } while (!text.empty());
  return size;
}

}  // namespace halvorix::output
