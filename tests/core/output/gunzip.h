#pragma once

// Reading a compressed part file back for the checks: exactly one gzip member, its CRC and length
// checked by zlib.

#include <zlib.h>

#include <optional>
#include <string>

namespace halvorix::test::testing {

// The text of `gz` read as exactly one stream of the format `windowBits` tells zlib's inflate
// (16 + MAX_WBITS: a gzip member; -MAX_WBITS: raw deflate), or nothing when it is not one; `why`
// says what is wrong.
inline std::optional<std::string> inflateOneStream(const std::string& gz, int windowBits,
                                                   std::string* why) {
  z_stream z{};
  if (inflateInit2(&z, windowBits) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  std::string text;
  char buf[65536];
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    text.append(buf, sizeof buf - z.avail_out);
  }
  const std::size_t left = z.avail_in;
  inflateEnd(&z);
  if (rc != Z_STREAM_END) {
    *why = "not a complete stream (zlib: " + std::to_string(rc) + ")";
    return std::nullopt;
  }
  if (left != 0) {
    *why = std::to_string(left) + " bytes after the first member";
    return std::nullopt;
  }
  return text;
}

// The text of `gz` read as exactly one gzip member, or nothing when it is not one.
inline std::optional<std::string> gunzipOneMember(const std::string& gz, std::string* why) {
  return inflateOneStream(gz, 16 + MAX_WBITS, why);
}

}  // namespace halvorix::test::testing
