#include "core/split/partfilesink.h"

namespace halvorix::core {

MaybeError partFileSink::beginFile(std::string_view preamble) {
  // A file that could not be written whole ends the run here: no further file is begun.
  if (auto err = current_.close()) return err;
  MaybeError err = current_.create(getFileName(fileNumber_));
  ++fileNumber_;
  if (err) return err;
  return current_.write(preamble);
}

MaybeError partFileSink::append(std::string_view text) { return current_.write(text); }

MaybeError partFileSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  // Only ever an earlier file: the current one is always past the file that waits.
  partFile earlier;
  if (auto err = earlier.reopenAtEnd(getFileName(number), 1)) return err;
  if (auto err = earlier.write(text)) return err;
  return earlier.close();
}

}  // namespace halvorix::core
