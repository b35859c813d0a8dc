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
};

}  // namespace halvorix::run
