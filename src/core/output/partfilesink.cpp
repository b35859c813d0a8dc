#include "core/output/partfilesink.h"

namespace halvorix::output {

MaybeError PartFileSink::beginFile(std::string_view preamble) {
  // The file's last bytes are written on the writer thread while the next one fills. One that
  // could not be written whole ends the run, at the latest when the next file goes to disk: no
  // further file is begun.
  if (auto err = current_.closeInBackground()) return err;
  MaybeError err = current_.create(fileName(fileNumber_));
  ++fileNumber_;
  if (err) return err;
  return current_.write(preamble);
}

MaybeError PartFileSink::append(std::string_view text) { return current_.write(text); }

MaybeError PartFileSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  // Only ever an earlier file: the current one is always past the file that waits, which may
  // still be being written.
  if (auto err = current_.waitForWrites()) return err;
  if (auto err = earlier_.reopenAtEnd(fileName(number), 1)) return err;
  // Closed whatever the write gave, as a file of its own would be.
  MaybeError err = earlier_.write(text);
  MaybeError closeErr = earlier_.close();
  return err ? err : closeErr;
}

}  // namespace halvorix::output
