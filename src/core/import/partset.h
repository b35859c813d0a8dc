#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "errors/error.h"

namespace halvorix::import {

// One part of a split set, as the split's manifest lists it.
struct SetPart {
  std::int64_t number = 0;
  std::string fileName;  // without the folder
  std::string path;
  std::int64_t size = 0;
};

// The parts a split wrote into a folder, in the order they are imported.
struct PartSet {
  std::string folder;
  std::string name;  // the set's name: its parts are «<name>_<number>.sql[.gz]»
  std::vector<SetPart> parts;
  std::int64_t totalBytes() const noexcept;
};

// Reads the set in `folder` from the manifest its split left there. `name` chooses among several
// sets in one folder ("" when there is one). Errors: no set, a set still being written or left
// incomplete by a stopped run, a part missing or changed since the split wrote it.
[[nodiscard]] Result<PartSet> readPartSet(const std::string& folder, const std::string& name = {});

}  // namespace halvorix::import
