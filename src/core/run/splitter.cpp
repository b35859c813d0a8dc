/*
 * Turns the window's separate arguments into the one request of a run and hands that run this
 * object to report to.
 */
#include "core/run/splitter.h"

namespace halvorix::run {

Splitter::Splitter(std::string sqlFile, std::string targetPath, std::uint64_t maxFileSize,
                   std::shared_ptr<SplitStatusPort> statusPort, SplitOptions options)
    : statusPort_(std::move(statusPort)),
      run_({.dump = std::move(sqlFile),
            .targetDir = std::move(targetPath),
            .maxPartSize = maxFileSize,
            .partName = {},
            .gzipParts = options.compressParts},
           *this) {}

}  // namespace halvorix::run
