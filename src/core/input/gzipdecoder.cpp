#include "core/input/gzipdecoder.h"

#include <zlib.h>

#include <climits>

namespace halvorix::input {

struct GzipDecoder::Stream {
  z_stream z{};
  bool ready = false;  // inflateInit2 succeeded
};

namespace {
// 15: the largest window, which every gzip writer may use; +16: a gzip wrapper, header and
// trailer checked, no zlib or raw stream taken instead.
constexpr int gzipWindowBits = 15 + 16;
}  // namespace

GzipDecoder::GzipDecoder() : stream_(std::make_unique<Stream>()) {
  stream_->ready = inflateInit2(&stream_->z, gzipWindowBits) == Z_OK;
}

GzipDecoder::~GzipDecoder() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

bool GzipDecoder::needsInput() const noexcept { return stream_->z.avail_in == 0; }

void GzipDecoder::feed(const char* data, std::size_t n) noexcept {
  // Our blocks are far below 4 GiB; zlib counts in uInt.
  stream_->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  stream_->z.avail_in = static_cast<uInt>(n);
}

bool GzipDecoder::startNextMember(bool inputEnded, bool& wantInput) {
  z_stream& z = stream_->z;
  wantInput = false;
  while (z.avail_in > 0 && *z.next_in == 0) {
    inTrailingZeros_ = true;
    ++z.next_in;
    --z.avail_in;
  }
  if (z.avail_in == 0) {
    wantInput = !inputEnded;
    return true;
  }
  if (inTrailingZeros_) {
    why_ = "bytes that are not gzip follow its end";
    return false;
  }
  // Whatever follows is read as the next member: inflate checks its header.
  inflateReset(&z);
  betweenMembers_ = false;
  return true;
}

GzipDecoder::Step GzipDecoder::decode(char* out, std::size_t len, bool inputEnded) {
  z_stream& z = stream_->z;
  if (!stream_->ready) {
    why_ = "out of memory";
    return {0, Status::Damaged};
  }
  z.next_out = reinterpret_cast<Bytef*>(out);
  z.avail_out = static_cast<uInt>(len < UINT_MAX ? len : UINT_MAX);
  const uInt wanted = z.avail_out;
  for (;;) {
    if (betweenMembers_) {
      bool wantInput = false;
      if (!startNextMember(inputEnded, wantInput)) return {wanted - z.avail_out, Status::Damaged};
      if (wantInput) return {wanted - z.avail_out, Status::Going};
      if (betweenMembers_) return {wanted - z.avail_out, Status::End};
    }
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = wanted - z.avail_out;
    if (rc == Z_STREAM_END) {
      betweenMembers_ = true;
      if (z.avail_out == 0) return {produced, Status::Going};
      continue;
    }
    if (rc == Z_OK) {
      if (z.avail_out == 0 || z.avail_in == 0) {
        if (z.avail_in == 0 && inputEnded && produced == 0) {
          why_ = "truncated gzip input";
          return {0, Status::Truncated};
        }
        return {produced, Status::Going};
      }
      continue;
    }
    if (rc == Z_BUF_ERROR) {  // no progress: the input is used up
      if (inputEnded) {
        why_ = "truncated gzip input";
        return {produced, produced > 0 ? Status::Going : Status::Truncated};
      }
      return {produced, Status::Going};
    }
    why_ = z.msg != nullptr ? z.msg : (rc == Z_MEM_ERROR ? "out of memory" : "invalid data");
    return {produced, Status::Damaged};
  }
}

}  // namespace halvorix::input
