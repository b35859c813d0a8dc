#pragma once

#include <string>
#include <vector>

#include "core/output/runsummary.h"

namespace halvorix::output {

// What to do with a set once it is written, in short sentences that this set settles: the order
// and the files, where to import them (the dump's own database or one to create), the tool's own
// catch, and what to do when a part fails. The window's results page numbers them; the readme
// tells the same at more length.
std::vector<std::string> nextSteps(const RunSummary& summary);

// When a part fails: which part to run again, and what stays of the earlier ones.
std::string failedPartText(const RunSummary& summary);

}  // namespace halvorix::output
