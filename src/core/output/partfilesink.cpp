#include "core/output/partfilesink.h"
#include "platform/files.h"

#include <algorithm>

namespace halvorix::output {

MaybeError PartFileSink::beginFile(std::string_view preamble) {
  if (failure_) return failure_;
  // The file's last bytes are written on its writer thread while the next files fill. The next
  // file goes to disk once the file before the current one is whole: a file that could not be
  // written whole ends the run then, at the latest.
  if (fileNumber_ > 0) {
    if (auto err = current().closeInBackground()) return fail(*err);
  }
  // Created when its first bytes go to disk.
  if (auto err = next().create(fileName(fileNumber_), &names_)) return fail(*err);
  ++fileNumber_;
  if (auto err = current().write(preamble)) return fail(*err);
  return std::nullopt;
}

MaybeError PartFileSink::append(std::string_view text) {
  if (failure_) return failure_;
  if (auto err = current().write(text)) return fail(*err);
  return std::nullopt;
}

MaybeError PartFileSink::replaceHeldByte(std::int64_t number, std::string_view text) {
  if (failure_) return failure_;
  // Only ever an earlier file: the current one is always past the file that waits, which may
  // still be being written.
  if (auto err = waitForBoth()) return fail(*err);
  if (auto err = earlier_.reopenAtEnd(fileName(number), 1, &names_)) return err;
  // Closed whatever the write gave, as a file of its own would be.
  MaybeError err = earlier_.write(text);
  MaybeError closeErr = earlier_.close();
  return err ? err : closeErr;
}

MaybeError PartFileSink::finish() {
  if (failure_) return failure_;
  MaybeError err = current().close();
  MaybeError otherErr = next().close();
  if (err || otherErr) return fail(err ? *err : *otherErr);
  return std::nullopt;
}

MaybeError PartFileSink::waitForBoth() {
  MaybeError err = files_[0].waitForWrites();
  MaybeError otherErr = files_[1].waitForWrites();
  return err ? err : otherErr;
}

MaybeError PartFileSink::fail(Error err) {
  // Both writers stop; what the other one still had is written and closed, or fails too.
  MaybeError errors[2] = {files_[0].close(), files_[1].close()};
  // The failed files among the last ones begun: the first of them is the one reported.
  const std::int64_t oldest = fileNumber_ >= 3 ? fileNumber_ - 3 : 0;
  std::int64_t first = -1;
  for (std::int64_t n = oldest; n < fileNumber_ && first < 0; ++n) {
    const PartFile& file = files_[n % 2];
    if (file.failedFile() != fileName(n)) continue;
    first = n;
    if (errors[n % 2]) err = *errors[n % 2];
  }
  // A file the other writer created after the failed one is this run's own, and goes: none may
  // follow a file that is not whole. The failed one's writer created none after it.
  if (first >= 0 && first + 1 < fileNumber_) {
    const PartFile& after = files_[(first + 1) % 2];
    if (after.created() && after.path() == fileName(first + 1)) {
      (void)removeFileIn(&names_, after.path());
    }
  }
  failedFile_ = first >= 0 ? first : fileNumber_ - 1;
  failure_ = err;
  return failure_;
}

split::PartSink::Removed PartFileSink::removeFrom(std::int64_t number) {
  const std::int64_t first =
      std::clamp<std::int64_t>(failure_ ? std::min(number, failedFile_) : number, 0, fileNumber_);
  Removed removed{first};
  for (std::int64_t n = first; n < fileNumber_; ++n) {
    // The last two went through files_, and may not have been created; those before were closed.
    const PartFile& file = files_[n % 2];
    if (n + 2 >= fileNumber_ && !(file.created() && file.path() == fileName(n))) continue;
    if (removeFileIn(&names_, fileName(n)) != 0) continue;
    if (removed.first < 0) removed.first = n;
    removed.last = n;
  }
  return removed;
}

}  // namespace halvorix::output
