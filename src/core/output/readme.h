#pragma once

#include <string>

#include "core/output/filefolder.h"
#include "core/output/runsummary.h"
#include "errors/error.h"

namespace halvorix::output {

// Writes the readme of a finished run into its target folder and returns its path: README.md,
// unless the folder holds a README.md that no split wrote, which is kept; the readme is then
// «<name>_README.md», under the same rule: when that is the user's too (a file, a link, anything
// but a split's readme), an error of kind Errc::NotWrittenBySplit, and nothing is written. A
// split's readme is replaced; no link is followed. `maxSizeText` is the maximum as the user gave
// it («64 KB»). With `folder` (the run's target, open), the readme is made there.
[[nodiscard]] Result<std::string> writeReadme(const RunSummary& summary,
                                              const std::string& maxSizeText,
                                              const std::string& version,
                                              FileFolder* folder = nullptr);

// Removes the readme an earlier split into `targetDir` wrote for parts named `partName`, so that a
// stopped run does not leave one behind that tells of a whole set.
void removeEarlierReadme(const std::string& targetDir, const std::string& partName,
                         const FileFolder* folder = nullptr);

// The file that marks a set left incomplete (a run stopped, a dump cut short, a full disk) where
// the user looks, beside its parts: «<partName>_INCOMPLETE.txt», saying what the folder holds and
// how to make the set whole. Written only where the name is free or a split's mark, as the readme
// is; a file of the user's under that name is kept.
std::string incompleteMarkName(const std::string& partName);
[[nodiscard]] MaybeError writeIncompleteMark(const RunSummary& summary,
                                             FileFolder* folder = nullptr);
// Removes the mark a split left for parts named `partName`, once their set is whole or gone.
void removeIncompleteMark(const std::string& targetDir, const std::string& partName,
                          const FileFolder* folder = nullptr);

}  // namespace halvorix::output
