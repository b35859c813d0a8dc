#pragma once

#include <cstdint>
#include <string>

namespace halvorix::run {

// What the user asks a split for.
struct SplitRequest {
  std::string dump;  // a path, or «-» for standard input
  std::string targetDir;
  std::uint64_t maxPartSize = 0;
  std::string partName;  // what the part files are named after; empty: the dump's name («dump»
                         // for standard input)
  bool gzipParts = false;
  // zlib's level for gzip parts, 1 (fastest) to 9 (smallest); 6 is zlib's default. Also the level
  // of the size told for a plain part over the maximum.
  int gzipLevel = 6;
};

}  // namespace halvorix::run
