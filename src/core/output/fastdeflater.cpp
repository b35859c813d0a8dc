#include "core/output/fastdeflater.h"

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

namespace halvorix::output {

namespace {

// What ends a piece that is not last, after the final block's end with its final bit cleared: an
// empty stored block, that is a block header of three zero bits, zero bits to the byte's end, and
// the lengths 0 and ~0. The header fits in the unused bits of the last byte when there are three
// of them, all zero; otherwise it takes a byte of its own.
constexpr unsigned char emptyStoredLengths[] = {0x00, 0x00, 0xFF, 0xFF};
constexpr std::size_t endMarker = 1 + sizeof emptyStoredLengths;
// The text inflated again to find the final block goes through a window of this size: zlib keeps
// the 32 KiB it looks back on itself.
constexpr std::size_t inflateWindow = 64 * 1024;

// What libdeflate writes, one buffer a thread for all its FastDeflaters, copied out at its size: a
// piece is deflated into a buffer as large as the most it can write, and keeping that much in
// each block's buffer, or in each deflater, kept pages that a third of their size would have held.
thread_local std::vector<unsigned char> scratch;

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
  if (inflated_.size() < inflateWindow) inflated_.resize(inflateWindow);
  z.next_in = const_cast<Bytef*>(out);
  z.avail_in = static_cast<uInt>(size);
  z.avail_out = 0;
  header = 0;
  for (;;) {
    if (z.avail_out == 0) {
      z.next_out = inflated_.data();
      z.avail_out = static_cast<uInt>(inflated_.size());
    }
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

std::size_t FastDeflater::compress(std::string_view text) {
  if (compressor_ == nullptr) return 0;
  const std::size_t room = bound(text.size());
  if (scratch.size() < room) scratch.resize(room);
  return libdeflate_deflate_compress(compressor_, text.data(), text.size(), scratch.data(), room);
}

std::size_t FastDeflater::boundOf(std::string_view text) {
  const std::size_t size = compress(text);
  return size == 0 ? 0 : size + endMarker;
}

std::optional<std::size_t> FastDeflater::deflate(std::string_view text, bool last,
                                                 std::vector<unsigned char>& out) {
  const std::size_t size = compress(text);
  if (size == 0) return std::nullopt;
  if (out.size() < size + endMarker) out.resize(size + endMarker);
  std::memcpy(out.data(), scratch.data(), size);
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
