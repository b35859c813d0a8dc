#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/input/bytesource.h"
#include "core/split/partsink.h"
#include "core/split/placement.h"
#include "core/sql/parser.h"
#include "core/sql/scanner.h"
#include "tests/core/rooms.h"

namespace halvorix::test::testing {

// A sink that keeps the part files in memory, and can fail its n-th operation as a full disk
// would.
class RecordingSink final : public PartSink {
 public:
  MaybeError beginFile(std::string_view preamble) override {
    if (auto err = step()) return err;
    files.emplace_back(preamble);
    return std::nullopt;
  }
  MaybeError append(std::string_view text) override {
    if (auto err = step()) return err;
    files.back() += text;
    return std::nullopt;
  }
  MaybeError holdLastByte() override {
    held.push_back(static_cast<std::int64_t>(files.size()) - 1);
    return step();
  }
  MaybeError replaceHeldByte(std::int64_t number, std::string_view text) override {
    if (auto err = step()) return err;
    std::string& f = files.at(static_cast<std::size_t>(number));
    f.pop_back();
    f += text;
    return std::nullopt;
  }
  MaybeError releaseHeldBytes() override { return step(); }
  std::uint64_t fileSize() const override { return files.empty() ? 0 : files.back().size(); }
  void setRoom(std::uint64_t size) override { rooms.push_back(size); }
  MaybeError finish() override {
    ++finished;
    return std::nullopt;
  }

  std::vector<std::string> files;
  std::vector<std::int64_t> held;    // every file that was held for a clause
  std::vector<std::uint64_t> rooms;  // every room the placement handed, in order
  int finished = 0;
  int failAt = -1;  // the operation (counted from 0) that fails, and every one after it

 private:
  MaybeError step() {
    if (failAt >= 0 && operations++ >= failAt) {
      if (operations - 1 > failAt) ++callsAfterFailure;
      return Error("write: No space left on device");
    }
    return std::nullopt;
  }

 public:
  int callsAfterFailure = 0;  // operations asked for after the first failure

 private:
  int operations = 0;
};

// What placing a dump gave: the files, and the first error of the placement or of the reading.
struct placed {
  std::vector<std::string> files;
  MaybeError err;
  std::vector<OversizedFile> oversized;
};

// Reads what `src` gives and places its parts with the maximum `max` into `sink`, as a split run
// does.
// Returns the first error of the placement or of the reading; the files over the maximum go to
// `oversized`.
// `wholeRuns` as the parser's option; `partCount`, if given, gets the parts placed.
inline MaybeError placeFrom(input::ByteSource& src, std::uint64_t max, PartSink& sink,
                            std::vector<OversizedFile>* oversized = nullptr, bool wholeRuns = false,
                            std::size_t* partCount = nullptr) {
  Scanner sc(src);
  const DialectRules& dialect = rulesOf(dialectOf(sc.bufferedInput()));
  Parser p(sc, dialect);
  Placement place(max, sink, dialect);
  p.setWholeRuns(wholeRuns);
  QueryPart part;
  MaybeError err;
  for (;;) {
    if ((err = p.parseNext(part))) break;
    if (part.type == QueryPartType::End) break;
    if ((err = place.addQueryPart(part))) break;
    if (partCount != nullptr) ++*partCount;
  }
  const bool truncated = !err && (p.endsInsideInsert() || p.endsInsideCopy());
  MaybeError lastErr = place.addLastQueryPart(truncated, false, err ? std::string() : part.text());
  if (!err) err = lastErr;
  if (oversized != nullptr) *oversized = place.oversizedFiles();
  return err;
}

inline MaybeError placeInto(const std::string& dump, std::uint64_t max, PartSink& sink,
                            std::vector<OversizedFile>* oversized = nullptr, bool wholeRuns = false,
                            std::size_t* partCount = nullptr) {
  input::StringByteSource src(dump);
  return placeFrom(src, max, sink, oversized, wholeRuns, partCount);
}

// Reads `dump` and places its parts with the maximum `max`, all in memory, as a split run does.
inline placed placeAll(const std::string& dump, std::uint64_t max, RecordingSink* sink = nullptr) {
  RecordingSink own;
  RecordingSink& s = sink != nullptr ? *sink : own;
  placed out;
  out.err = placeInto(dump, max, s, &out.oversized);
  out.files = s.files;
  return out;
}

}  // namespace halvorix::test::testing
