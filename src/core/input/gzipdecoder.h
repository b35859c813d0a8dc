#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace halvorix::input {

// Undoes gzip, member after member, with zlib's inflate, checking every member's CRC-32 and length
// against its trailer: a damaged stream is told as damaged, never taken for text. (libarchive's
// gzip filter reads past both unchecked.) Bytes after the last member must be zeros, as gzip itself
// takes them; anything else there is damage.
//
// The caller feeds the compressed bytes block by block (`feed`, when `needsInput`) and takes the
// text straight into its own buffer (`decode`): no copy in between.
class GzipDecoder {
 public:
  enum class Status : std::uint8_t {
    Going,      // more text may come; when nothing was produced, feed more input
    End,        // the last member's trailer was read and matched: the stream is whole
    Damaged,    // a member does not decode, or its CRC-32 or length is not its trailer's
    Truncated,  // the input ended inside a member
  };
  struct Step {
    std::size_t produced = 0;
    Status status = Status::Going;
  };

  GzipDecoder();
  ~GzipDecoder();
  GzipDecoder(const GzipDecoder&) = delete;
  GzipDecoder& operator=(const GzipDecoder&) = delete;

  // Whether everything fed so far has been taken in.
  bool needsInput() const noexcept;
  // The next `n` compressed bytes; they must stay valid until needsInput() is true again.
  void feed(const char* data, std::size_t n) noexcept;
  // Decodes into `out` (len > 0) what the bytes fed so far give. `inputEnded`: nothing follows
  // what was fed.
  Step decode(char* out, std::size_t len, bool inputEnded);
  // Why the stream is damaged or truncated, in zlib's or our words («incorrect data check»).
  const std::string& why() const noexcept { return why_; }

 private:
  struct Stream;
  // After a member's end: zeros are skipped, and anything but zeros begins the next member; false
  // for bytes after zeros.
  bool startNextMember(bool inputEnded, bool& wantInput);

  std::unique_ptr<Stream> stream_;
  bool betweenMembers_ = false;  // a member ended and no byte of the next one has been decoded
  bool inTrailingZeros_ = false;
  std::string why_;
};

}  // namespace halvorix::input
