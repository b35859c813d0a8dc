/*
 * Turns the folder a split wrote into a list of parts ready to import. The recorded names settle
 * which set is meant, that set's run must then be finished, and only after that is each listed
 * file compared with its record. A failed step returns an Error in place of the set, so a caller
 * that gets a PartSet has at least one part in it.
 */
#include "core/import/partset.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/output/partfilenames.h"

namespace halvorix::import {

namespace fs = std::filesystem;

std::int64_t PartSet::totalBytes() const noexcept {
  std::int64_t total = 0;
  for (const auto& p : parts) total += p.size;
  return total;
}

Result<PartSet> readPartSet(const std::string& folder, const std::string& name) {
  std::error_code ec;
  // With ec given, the check does not throw: a path that cannot be examined is reported like a
  // missing folder.
  if (!fs::is_directory(folder, ec)) {
    return Error(Errc::Usage, "There is no folder " + folder +
                                  ": give the folder the split wrote its parts into.");
  }
  auto recorded = output::PartFileNames::recordedNames(folder);
  if (!recorded) return Error(recorded.error().code(), recorded.error().message() + ".");
  const std::vector<std::string>& names = *recorded;
  std::string chosen = name;
  if (chosen.empty()) {
    if (names.empty()) {
      return Error(Errc::Usage, "The folder " + folder +
                                    " holds no split set (no .halvorix-split-NAME.parts): give the "
                                    "folder halvorix-split wrote the parts into.");
    }
    // Two sets «a» and «b» are listed as "a, b", the names --name accepts.
    if (names.size() > 1) {
      std::string list;
      for (const auto& n : names) list += (list.empty() ? "" : ", ") + n;
      return Error(Errc::Usage, "The folder " + folder + " holds several split sets (" + list +
                                    "): say which with --name.");
    }
    chosen = names.front();
  } else if (std::find(names.begin(), names.end(), chosen) == names.end()) {
    return Error(Errc::Usage, "The folder " + folder + " holds no split set named " + chosen +
                                  ": check the name, or leave --name out.");
  }

  const output::PartFileNames files(folder, chosen);
  const output::RecordedRun run = files.recordedRun();
  // Tested before the check for a finished run, since an unreadable manifest would otherwise be
  // reported as a stopped split.
  if (run.state == output::RecordedRun::State::Unreadable) {
    return Error(Errc::Other, files.manifestPath() +
                                  " is not a manifest this version reads: split the dump "
                                  "again with this version.");
  }
  if (run.state != output::RecordedRun::State::Finished) {
    return Error(Errc::Usage, "The set " + chosen + " in " + folder +
                                  " is incomplete (its split was stopped or is still running): "
                                  "split the dump again, then import the new set.");
  }
  // Parts keep the manifest's order, which becomes the import order.
  PartSet set{folder, chosen, {}};
  for (const output::RecordedRun::Part& listed : run.parts) {
    SetPart part{listed.number, listed.fileName, (fs::path(folder) / listed.fileName).string(),
                 static_cast<std::int64_t>(listed.size)};
    // A successful file_size clears ec, so one variable serves the whole loop.
    const auto size = fs::file_size(part.path, ec);
    if (ec) {
      return Error(Errc::Io, "The part " + part.path + " is missing (" + ec.message() +
                                 "): split the dump again, or put the part back.");
    }
    // Only the size is compared, so checking a large set reads none of its data.
    if (static_cast<std::int64_t>(size) != part.size) {
      return Error(Errc::Usage, "The part " + part.path +
                                    " changed since the split wrote it: split the dump again.");
    }
    set.parts.push_back(std::move(part));
  }
  if (set.parts.empty())
    return Error(Errc::Usage,
                 "The set " + chosen + " in " + folder + " lists no parts: split the dump again.");
  return set;
}

}  // namespace halvorix::import
