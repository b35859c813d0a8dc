#include "core/output/fastdeflater.h"

#include <libdeflate.h>
#include <zlib.h>

namespace halvorix::output {

namespace {

// What ends a piece that is not last, after the final block's end with its final bit cleared: an
// empty stored block, that is a block header of three zero bits, zero bits to the byte's end, and
// the lengths 0 and ~0. The header fits in the unused bits of the last byte when there are three
// of them, all zero; otherwise it takes a byte of its own.
constexpr unsigned char emptyStoredLengths[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::size_t endMarker = 1 + sizeof emptyStoredLengths;

}  // namespace

FastDeflater::FastDeflater(int level)
    : compressor_(libdeflate_alloc_compressor(level)), inflate_(std::make_unique<z_stream_s>()) {
  inflateReady_ = inflateInit2(inflate_.get(), -MAX_WBITS) == Z_OK;
}

FastDeflater::~FastDeflater() {
  if (compressor_ != nullptr) libdeflate_free_compressor(compressor_);
  if (inflateReady_) inflateEnd(inflate_.get());
}

std::size_t FastDeflater::bound(std::size_t bytes) noexcept {
  return libdeflate_deflate_compress_bound(nullptr, bytes) + endMarker;
}

bool FastDeflater::findFinalBlock(const unsigned char* out, std::size_t size, std::size_t textSize,
                                  std::size_t& header, std::size_t& end) {
  z_stream& z = *inflate_;
  if (!inflateReady_ || inflateReset(&z) != Z_OK) return false;
  if (inflated_.size() < textSize + 1) inflated_.resize(textSize + 1);
  z.next_in = const_cast<Bytef*>(out);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = inflated_.data();
  z.avail_out = static_cast<uInt>(inflated_.size());
  header = 0;
  for (;;) {
    // Stops after each block's end: data_type holds the bits left unused of the last byte read,
    // +64 once the final block has begun, +128 at a block's end.
    const int rc = ::inflate(&z, Z_BLOCK);
    if (rc == Z_STREAM_END) break;
    if (rc != Z_OK) return false;
    if ((z.data_type & 128) == 0) continue;
    const std::size_t at = 8 * (size - z.avail_in) - static_cast<std::size_t>(z.data_type & 7);
    if ((z.data_type & 64) != 0) {
      end = at;
      return z.total_out == textSize;
    }
    header = at;  // the next block begins here
  }
  return false;  // the stream ended without a stop after its final block
}

std::optional<std::size_t> FastDeflater::deflate(std::string_view text, bool last,
                                                 std::vector<unsigned char>& out) {
  if (compressor_ == nullptr) return std::nullopt;
  const std::size_t room = bound(text.size());
  if (out.size() < room) out.resize(room);
  const std::size_t size =
      libdeflate_deflate_compress(compressor_, text.data(), text.size(), out.data(), room);
  if (size == 0) return std::nullopt;
  if (last) return size;
  std::size_t header = 0;
  std::size_t end = 0;
  if (!findFinalBlock(out.data(), size, text.size(), header, end) || end > 8 * size) {
    return std::nullopt;
  }
  out[header / 8] &= static_cast<unsigned char>(~(1u << (header % 8)));
  std::size_t n = (end + 7) / 8;
  const std::size_t unused = 8 * n - end;
  // The unused bits become the stored block's header and padding: zero.
  if (unused > 0) out[n - 1] &= static_cast<unsigned char>((1u << (8 - unused)) - 1);
  if (unused < 3) out[n++] = 0;
  for (const unsigned char b : emptyStoredLengths) out[n++] = b;
  return n;
}

}  // namespace halvorix::output
