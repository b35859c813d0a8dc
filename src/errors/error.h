#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace halvorix {

// What kind of error it is, for the callers that act on it (exit statuses, the window's
// choices). Callers decide by the code, never by the message's text.
enum class Errc {
  Other,        // only shown
  Canceled,     // the user stopped the run
  BinaryInput,  // the dump is not text
  Truncated,    // the dump ends inside a statement, or its compressed stream is cut short
  // The dump's compressed stream is damaged: what was read of it cannot be trusted, and the run
  // removes the parts it wrote (so too for binary data found after a text start).
  Damaged,
  Io,     // reading, writing or making a file or folder failed
  Usage,  // an argument the run cannot take (a maximum below the smallest)
  // The target holds a file named like a part that no split wrote, or that was changed since a
  // split wrote it: the run is refused before anything is written.
  NotWrittenBySplit,
  // The dump holds what the tool chosen to import the parts cannot run (psql's COPY data or
  // commands for a tool that sends SQL, the client's «source» for a web tool).
  ToolCannotRun,
  DumpMissing,      // there is no file at the dump's path
  DumpNotFile,      // the dump's path is a folder
  TargetNotFolder,  // the target's path, or a folder on the way to it, is a file
  TargetBusy,       // another split is writing into the target folder right now
};

// What went wrong: a code for the callers and a message for people. Two errors are equal when
// both are.
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(Errc code, std::string message) : code_(code), message_(std::move(message)) {}

  Errc code() const noexcept { return code_; }
  const std::string& message() const noexcept { return message_; }

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Errc code_ = Errc::Other;
  std::string message_;
};

// "An error or none".
using MaybeError = std::optional<Error>;

// A value or the error that kept it from being made.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace halvorix
