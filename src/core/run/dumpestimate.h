#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/input/dumpinput.h"
#include "core/sql/dialectrules.h"
#include "errors/error.h"

namespace halvorix::run {

// What a split of a dump will give, told before it runs from a quick look: the file's size and
// its first megabyte, never a second read of the dump. The window shows it as soon as a dump is
// chosen; `halvorix-split --dry-run` prints it.
//
// The text's size is the file's size for a plain dump, and for a compressed one the file's size
// at the ratio its first megabyte decompressed at. Plain parts are counted at the text's size
// over the maximum, less what every part repeats and leaves free (a measured share, see
// plainParts). Gzip parts are counted at the ratio that the sample compresses to in pieces of a
// part's size, each a stream of its own as the parts are. Measured on gen_dump's shapes and a
// pg_dump-like dump (bench/estimate-accuracy.sh), both counts come within a few per cent.
struct DumpEstimate {
  std::uint64_t fileBytes = 0;  // on disk
  std::uint64_t textBytes = 0;  // the SQL text, decompressed
  bool textBytesExact = true;   // false: a compressed dump's, told by its first megabyte
  input::DumpInput::Compression compression = input::DumpInput::Compression::None;
  const sql::DialectRules* dialect = nullptr;
  std::string sample;  // the text's first bytes, up to sampleBytes

  // About how many part files a plain split at `maxPartSize` writes: at least one.
  std::uint64_t plainParts(std::uint64_t maxPartSize) const;
  // About how many gzip parts at `maxPartSize`, compressed at `level`: at least one.
  std::uint64_t gzipParts(std::uint64_t maxPartSize, int level = 6) const;
};

// How much of the dump's text an estimate reads.
inline constexpr std::size_t estimateSampleBytes = std::size_t{1} << 20;

// Looks at the dump at `path`, a regular file (plain or compressed): its size, its first
// megabyte, the dialect that beginning shows (or `dialect` when the user chose one). Errors name
// the file: one that cannot be opened, that is not a regular file (Errc::Usage: a pipe is read
// once, by the split), or that is no SQL text.
[[nodiscard]] Result<DumpEstimate> estimateDump(const std::string& path,
                                                const sql::DialectRules* dialect = nullptr,
                                                std::size_t sampleBytes = estimateSampleBytes);

// The estimate in a line for people: «300.0 MB of MySQL/MariaDB: about 151 parts of 2 MB, about
// 48 compressed»; with gzip parts chosen, «…: about 48 compressed parts of 2 MB, 151 plain».
// `maxSizeText` is the maximum as the user gave it.
std::string estimateText(const DumpEstimate& estimate, std::uint64_t maxPartSize,
                         const std::string& maxSizeText, bool gzipChosen = false);

// Which tools run the parts of the estimate's dialect, as a sentence: «The parts run in psql, one
// session each».
std::string estimateToolsText(const DumpEstimate& estimate);

}  // namespace halvorix::run
