/*
 * Keeps the byte counts of an import and estimates the time left from them. The part on its way is
 * held apart from the finished parts, so each upload report overwrites the last one instead of
 * adding to it.
 */
#include "core/import/importprogress.h"

#include <algorithm>

namespace halvorix::import {

ImportProgress::ImportProgress(std::int64_t partsToSend, std::int64_t bytesToSend,
                               Clock::time_point start)
    : partsToSend_(partsToSend), bytesToSend_(bytesToSend), start_(start) {}

void ImportProgress::partUploading(std::int64_t partSize, std::int64_t sent,
                                   std::int64_t total) noexcept {
  if (total <= 0) return;
  const double share = std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0);
  bytesUploading_ = static_cast<std::int64_t>(share * static_cast<double>(partSize));
}

void ImportProgress::partDone(std::int64_t partSize) noexcept {
  ++partsDone_;
  bytesDone_ += partSize;
  // The part is now in bytesDone_; left here as well, it would count twice.
  bytesUploading_ = 0;
}

double ImportProgress::secondsLeft(Clock::time_point now) const noexcept {
  if (partsDone_ >= partsToSend_) return 0;
  const std::int64_t sent = bytesSent();
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // All sent but the last answer not in: how long the server takes to run it is not known.
  if (sent <= 0 || sent >= bytesToSend_ || seconds < 0.5) return -1;
  const double share = static_cast<double>(sent) / static_cast<double>(bytesToSend_);
  // With 25 of 100 bytes out after 10 seconds, the share is 0.25, the whole is put at 40 seconds
  // and 30 are left.
  return seconds / share - seconds;
}

}  // namespace halvorix::import
