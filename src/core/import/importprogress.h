#pragma once

#include <chrono>
#include <cstdint>

namespace halvorix::import {

// How far an import has come, in the bytes of the parts this run sends, and the time left at the
// rate so far. The parts an earlier run imported count for neither: a run that goes on at part
// 40 of 46 estimates from its own six. A part counts as far as its upload has gone; the time the
// server takes to run it is in the rate, as the next part starts only after its answer.
class ImportProgress {
 public:
  using Clock = std::chrono::steady_clock;

  ImportProgress(std::int64_t partsToSend, std::int64_t bytesToSend, Clock::time_point start);

  // `sent` of the `total` bytes of the upload of a part of `partSize` bytes have gone out (the
  // upload's form around the part counted in proportion).
  void partUploading(std::int64_t partSize, std::int64_t sent, std::int64_t total) noexcept;
  // The tool has run the whole part.
  void partDone(std::int64_t partSize) noexcept;

  std::int64_t partsDone() const noexcept { return partsDone_; }
  std::int64_t partsToSend() const noexcept { return partsToSend_; }
  std::int64_t bytesSent() const noexcept { return bytesDone_ + bytesUploading_; }
  std::int64_t bytesToSend() const noexcept { return bytesToSend_; }
  // The seconds left at the rate so far: 0 when everything is in; < 0 while it is not known
  // (nothing sent yet, less than half a second gone, or every byte sent and the last answer not
  // in).
  double secondsLeft(Clock::time_point now) const noexcept;

 private:
  const std::int64_t partsToSend_;
  const std::int64_t bytesToSend_;
  const Clock::time_point start_;
  std::int64_t partsDone_ = 0;
  std::int64_t bytesDone_ = 0;       // of the parts the tool has run
  std::int64_t bytesUploading_ = 0;  // of the part on its way
};

}  // namespace halvorix::import
