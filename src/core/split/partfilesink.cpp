#include "core/split/partfilesink.h"

#include <cstdio>

namespace halvorix::core {

partFileSink::partFileSink(std::string targetPath, std::string baseName)
    : targetPath_(std::move(targetPath)), baseName_(std::move(baseName)) {}

std::string partFileSink::getFileName(std::int64_t number) const {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*lld", padding_, static_cast<long long>(number));
  return targetPath_ + "/" + baseName_ + "_" + digits + ".sql";
}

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
