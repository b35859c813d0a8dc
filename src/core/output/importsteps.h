#pragma once

#include <string>

#include "core/output/runsummary.h"

namespace halvorix::output {

// The readme's «Importing» section for the tool the user named (RunSummary::toolChosen): numbered
// steps for this set, with that tool alone. `pattern` matches the part files («shop_*.sql»).
std::string importStepsText(const RunSummary& summary, const std::string& pattern);

// The loop of psql commands that imports a PostgreSQL set, in the folder of its parts: one
// line, or lines, each begun by `indent`; for pg_dumpall's set, its first part without
// ON_ERROR_STOP, which clusterNoteText explains.
std::string psqlLoopText(const RunSummary& summary, const std::string& pattern,
                         const std::string& database, const std::string& indent);
std::string clusterNoteText();

}  // namespace halvorix::output
