#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace halvorix {

// What kind of error it is, for callers that act on it; most errors are only shown.
enum class Errc {
  Other,
  // The target holds a file named like a part that no split wrote, or that was changed since a
  // split wrote it: the run is refused before anything is written.
  NotWrittenBySplit,
};

// A plain error message, and its kind. Errors are told apart by their text and kind, never by
// identity.
class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(Errc code, std::string message) : code_(code), message_(std::move(message)) {}

  Errc Code() const noexcept { return code_; }
  const std::string& Message() const noexcept { return message_; }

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
