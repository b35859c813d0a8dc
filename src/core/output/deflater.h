#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace halvorix::output {

// One raw deflate stream of zlib (the gzip header and trailer are the caller's), reset for each
// piece it deflates: its window and hash tables, about 256 KiB at the default memory level, are
// allocated once.
class Deflater {
 public:
  explicit Deflater(int level);
  ~Deflater();
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // Deflates `text` as a stream of its own that continues `dictionary` (up to 32 KiB of the text
  // before it), into `out` from its start, growing it if it is short. The stream ends with the
  // final block when `last`, else with a sync flush, which leaves it byte-aligned for the next
  // piece. Gives the bytes written, or nothing when zlib fails.
  [[nodiscard]] std::optional<std::size_t> deflate(std::string_view dictionary,
                                                   std::string_view text, bool last,
                                                   std::vector<unsigned char>& out);

 private:
  std::unique_ptr<z_stream_s> z_;
  bool ready_ = false;
};

}  // namespace halvorix::output
