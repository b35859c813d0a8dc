#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct libdeflate_compressor;
struct z_stream_s;

namespace halvorix::output {

// Deflates a piece of text on its own, without a dictionary, with libdeflate: about twice as fast
// a core as zlib at the same level, and as small or smaller for pieces of a few hundred KiB. Its
// streams always end with a final block; a piece that is not last gets that block's final bit
// cleared and an empty stored block after its end, as zlib's sync flush ends a piece, so that it
// joins the pieces after it into one stream. Finding the final block takes an inflate of the
// piece (zlib's, stopping at each block's end), which also proves the piece sound; it costs about a
// tenth of the deflate.
class FastDeflater {
 public:
  explicit FastDeflater(int level);
  ~FastDeflater();
  FastDeflater(const FastDeflater&) = delete;
  FastDeflater& operator=(const FastDeflater&) = delete;

  // Deflates `text` into `out` from its start, growing it if it is short; the stream ends with
  // the final block when `last`, else byte-aligned and open for the next piece. Gives the bytes
  // written, or nothing when the libraries fail.
  [[nodiscard]] std::optional<std::size_t> deflate(std::string_view text, bool last,
                                                   std::vector<unsigned char>& out);

  // The most `deflate` can write for `bytes` of text, at any level.
  static std::size_t bound(std::size_t bytes) noexcept;
  // The most `deflate` writes for `text` at this level, found by compressing it (the ending of a
  // piece that is not last is not looked for): a bound far tighter than `bound`'s. 0 when the
  // library fails.
  [[nodiscard]] std::size_t boundOf(std::string_view text);

 private:
  // Where the stream in `out` (`size` bytes) has its final block's header and its end, in bits.
  [[nodiscard]] bool findFinalBlock(const unsigned char* out, std::size_t size,
                                    std::size_t textSize, std::size_t& header, std::size_t& end);

  // Compresses `text` into scratch_; gives the bytes written, 0 when the library fails.
  std::size_t compress(std::string_view text);

  libdeflate_compressor* compressor_;
  std::unique_ptr<z_stream_s> inflate_;
  bool inflateReady_ = false;
  std::vector<unsigned char> inflated_;  // a window of the text inflated again, not looked at
};

}  // namespace halvorix::output
