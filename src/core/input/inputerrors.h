#pragma once

#include <cstdint>
#include <string>

#include "errors/error.h"

namespace halvorix::input {

// The errors of a dump that is not what its name claims, worded once for the command line and the
// window. `path` is the dump as the user gave it ("-": standard input).

// A compressed stream whose data or check does not hold (Errc::Damaged). `format` is «gzip»,
// «bzip2», «xz» or «zstd»; `why` the decompressor's reason.
Error damagedStreamError(const std::string& path, const std::string& format,
                         const std::string& why);
// A compressed stream that ends inside its data (Errc::Truncated).
Error truncatedStreamError(const std::string& path, const std::string& format,
                           const std::string& why);
// A NUL byte at `offset` of the dump's text (Errc::BinaryInput); `format` is the compression it
// came out of, empty for a plain dump (a damaged stream may decompress into such bytes before its
// check fails).
Error nulByteError(const std::string& path, std::int64_t offset, const std::string& format = {});
// A pg_dump archive of the custom or tar format, or a `folder` of its directory format, which
// pg_restore turns into SQL (Errc::BinaryInput).
Error pgDumpArchiveError(const std::string& path, bool folder = false);
// An archive of another kind, `kind` («ZIP», «tar»), to be unpacked with `tool` («unzip»,
// «tar -xf») before its .sql is chosen (Errc::BinaryInput).
Error archiveError(const std::string& path, const std::string& kind, const std::string& tool);

}  // namespace halvorix::input
