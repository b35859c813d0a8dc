#pragma once

#include <string>
#include <string_view>

namespace halvorix::output {

// Whether `name` is the name of a file that a split of parts named `partName` makes: a part
// («shop_07.sql», «shop_7.sql.gz»), its manifest, its readme («README.md», «shop_README.md») or the
// mark of an incomplete set. By the name alone: what the file holds is PartFileNames' to check.
bool isSplitFileName(std::string_view name, std::string_view partName);

// Whether the folder `dir` holds anything but a split's files of `partName` (hidden files left
// aside): a folder of the user's own, such as Downloads, where the parts would lie loose among
// them. False for a folder that is not there or cannot be read.
bool holdsOtherFiles(const std::string& dir, const std::string& partName);

}  // namespace halvorix::output
