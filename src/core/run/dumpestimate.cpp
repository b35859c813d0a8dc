#include "core/run/dumpestimate.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "core/input/dumptextcheck.h"
#include "core/output/deflater.h"
#include "core/output/runsummary.h"
#include "platform/widepath.h"

namespace halvorix::run {

namespace {

// A gzip member's header and trailer, around the deflated bytes of each part.
constexpr std::size_t gzipFraming = 18;

// The share of the maximum that a part's statements fill on average: every part repeats the
// session settings and the database in use, and a row or statement that does not fit starts the
// next part. Measured by bench/estimate-accuracy.sh on gen_dump's shapes at 64 KiB to 4 MiB
// (A 0.99, B 0.98, C 0.99) and on a pg_dump-like dump (0.99).
constexpr double filledShare = 0.985;
// The same for gzip parts, whose sink keeps the room of a finishing clause free and settles a
// part's size as its compressed bytes near the maximum (gen_dump's A at 64 KiB: 96.8 % full), and
// whose repeated settings compress less than the rows: 0.94 brings A, C and the pg_dump-like dump
// within 5 % at 64 KiB.
constexpr double gzipFilledShare = 0.94;

std::uint64_t partsFor(double bytes, double room) {
  if (room <= 0) return 1;
  return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(bytes / room)));
}

// The bytes that `text` deflates to at `level`, cut into pieces of `piece` bytes, each a gzip
// stream of its own.
std::size_t deflatedInPieces(std::string_view text, std::size_t piece, int level) {
  output::Deflater deflater(level);
  std::vector<unsigned char> out;
  std::size_t total = 0;
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::string_view part = text.substr(at, piece);
    const std::optional<std::size_t> n = deflater.deflate({}, part, true, out);
    total += (n ? *n : part.size()) + gzipFraming;
  }
  return total;
}

std::string aboutParts(std::uint64_t count) {
  return "about " + std::to_string(count) + (count == 1 ? " part" : " parts");
}

// A plain dump's later tables may compress otherwise than its first: the first half of the sample
// stays the file's start, the second is taken in pieces spread over the rest of the file (A of
// gen_dump at 64 KiB: the first megabyte alone gave 15 % fewer gzip parts than the split wrote).
void addSpreadSample(const std::string& path, DumpEstimate& estimate) {
  constexpr int pieces = 8;
  const std::size_t half = estimate.sample.size() / 2;
  const std::size_t piece = half / pieces;
  std::ifstream file(platform::pathOf(path), std::ios::binary);
  if (!file || piece == 0) return;
  std::string spread(piece * pieces, '\0');
  std::size_t got = 0;
  for (int i = 0; i < pieces; ++i) {
    const std::uint64_t at =
        half + (estimate.fileBytes - half - piece) * static_cast<std::uint64_t>(i + 1) / pieces;
    file.seekg(static_cast<std::streamoff>(at));
    file.read(spread.data() + got, static_cast<std::streamsize>(piece));
    if (file.gcount() <= 0) break;
    got += static_cast<std::size_t>(file.gcount());
    file.clear();
  }
  estimate.sample.resize(half);
  estimate.sample.append(spread, 0, got);
}

}  // namespace

std::uint64_t DumpEstimate::plainParts(std::uint64_t maxPartSize) const {
  return partsFor(static_cast<double>(textBytes), static_cast<double>(maxPartSize) * filledShare);
}

std::uint64_t DumpEstimate::gzipParts(std::uint64_t maxPartSize, int level) const {
  if (sample.empty()) return 1;
  // A part holds about maxPartSize / ratio bytes of text: the sample is deflated first whole for
  // that ratio, then in pieces of that size, as small parts compress worse than large ones.
  const double whole = static_cast<double>(deflatedInPieces(sample, sample.size(), level)) /
                       static_cast<double>(sample.size());
  const auto piece = static_cast<std::size_t>(std::clamp(static_cast<double>(maxPartSize) / whole,
                                                         1.0, static_cast<double>(sample.size())));
  const double ratio = static_cast<double>(deflatedInPieces(sample, piece, level)) /
                       static_cast<double>(sample.size());
  return partsFor(static_cast<double>(textBytes) * ratio,
                  static_cast<double>(maxPartSize) * gzipFilledShare);
}

Result<DumpEstimate> estimateDump(const std::string& path, const sql::DialectRules* dialect,
                                  std::size_t sampleBytes) {
  std::error_code ec;
  const auto status = std::filesystem::status(platform::pathOf(path), ec);
  if (path != "-" && !ec && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status) && !std::filesystem::is_directory(status)) {
    return Error(Errc::Usage, path +
                                  " is not a regular file: its size is told once the split "
                                  "has read it");
  }
  if (path == "-") {
    return Error(Errc::Usage,
                 "standard input is read once, by the split: its size is told once "
                 "the split has read it");
  }
  auto dump = input::DumpInput::open(path);
  if (!dump) return dump.error();
  input::DumpInput& in = **dump;
  if (auto err = input::checkDumpText(in.firstBlock(), in.firstBlockIsAll(), path)) return *err;

  DumpEstimate estimate;
  estimate.fileBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(in.size(), 0));
  estimate.compression = in.compression();
  estimate.dialect = dialect ? dialect : &sql::rulesOf(sql::dialectOf(in.firstBlock()));
  estimate.sample.resize(sampleBytes);
  // For a compressed dump: the text delivered before the last read that took more of the file,
  // and how much of the file had been taken then. The decoder takes the file in blocks of 64 KiB
  // and uses each up before it takes the next, so that this pair gives the ratio, where the text
  // read against all the file taken so far would count a block not yet used.
  std::size_t got = 0;
  std::uint64_t text = 0;  // read, also past the sample
  std::uint64_t textAtTake = 0;
  std::int64_t fileAtTake = 0;
  int takes = 0;
  bool ended = false;
  constexpr std::size_t readSize = 16 * 1024;
  // A compressed dump is read on past the sample, to a few blocks of the file or at most
  // maxTextRead, so that its ratio is not that of a first block alone.
  constexpr int enoughTakes = 4;
  constexpr std::uint64_t maxTextRead = 16u << 20;
  const bool compressed = in.compression() != input::DumpInput::Compression::None;
  std::string scratch;
  while (got < sampleBytes || (compressed && takes < enoughTakes && text < maxTextRead)) {
    char* to = got < sampleBytes ? estimate.sample.data() + got
                                 : (scratch.resize(readSize), scratch.data());
    const std::int64_t taken = in.bytesRead();
    input::ReadResult r =
        in.readSome(to, got < sampleBytes ? std::min(readSize, sampleBytes - got) : readSize);
    if (in.bytesRead() > taken && taken > 0) {
      textAtTake = text;
      fileAtTake = taken;
      ++takes;
    }
    if (got < sampleBytes) got += r.n;
    text += r.n;
    if (r.err) return std::move(*r.err);
    if (r.n == 0) {
      ended = true;
      break;
    }
  }
  estimate.sample.resize(got);
  if (estimate.compression == input::DumpInput::Compression::None) {
    estimate.textBytes = estimate.fileBytes;
    if (!ended) addSpreadSample(path, estimate);
  } else if (ended) {
    estimate.textBytes = text;
  } else {
    // The whole file at the ratio its first compressed bytes gave.
    if (fileAtTake == 0) {
      textAtTake = text;
      fileAtTake = std::max<std::int64_t>(in.bytesRead(), 1);
    }
    estimate.textBytes = static_cast<std::uint64_t>(static_cast<double>(estimate.fileBytes) *
                                                    static_cast<double>(textAtTake) /
                                                    static_cast<double>(fileAtTake));
    estimate.textBytesExact = false;
  }
  return estimate;
}

std::string estimateText(const DumpEstimate& estimate, std::uint64_t maxPartSize,
                         const std::string& maxSizeText, bool gzipChosen) {
  std::string text = (estimate.textBytesExact ? "" : "about ") +
                     output::sizeText(estimate.textBytes) + " of " +
                     std::string(estimate.dialect->name);
  if (!estimate.textBytesExact)
    text += " (" + output::sizeText(estimate.fileBytes) + " compressed)";
  const std::uint64_t plain = estimate.plainParts(maxPartSize);
  const std::uint64_t gzip = estimate.gzipParts(maxPartSize);
  if (gzipChosen) {
    return text + ": " + aboutParts(gzip) + " of " + maxSizeText + " compressed, " +
           std::to_string(plain) + " plain";
  }
  return text + ": " + aboutParts(plain) + " of " + maxSizeText + ", " +
         (gzip < plain ? aboutParts(gzip) + " compressed" : std::string("as many compressed"));
}

std::string estimateToolsText(const DumpEstimate& estimate) {
  switch (estimate.dialect->importClient) {
    case sql::ImportClient::Mariadb:
      return "The parts import with the mariadb or mysql client, phpMyAdmin or Adminer";
    case sql::ImportClient::Psql:
      return "The parts run in psql, one session each; made for Adminer or a query tool, they "
             "need no psql";
    case sql::ImportClient::Sqlite3:
      return "The parts import with sqlite3, one after another into the same database file";
  }
  return {};
}

}  // namespace halvorix::run
