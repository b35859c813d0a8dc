#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/error.h"

namespace halvorix::import {

// How a session reaches the web tool: TLS is verified against the system's certificates, or,
// for a server whose certificate no authority signed, against the SHA-256 fingerprint of that
// certificate the user gave; plain HTTP only to this machine unless the user allowed it.
struct Connection {
  std::string url;
  // The certificate's SHA-256 fingerprint as hex digits, colons allowed ("" when none is given).
  std::string pin;
  bool insecureHttp = false;
  // User and password of an HTTP basic authentication in front of the tool ("" when none).
  std::string basicUser;
  std::string basicPassword;
};

// Checks the address and the pin before anything is sent: an error for an address that is not
// http(s)://, for http:// to another machine without `insecureHttp`, or for a pin that is not 64
// hexadecimal digits.
[[nodiscard]] MaybeError checkConnection(const Connection& connection);

// Whether `url` names this machine (localhost, 127.0.0.0/8, [::1]).
bool isLoopback(std::string_view url);

struct HttpAnswer {
  long status = 0;
  std::string body;
  // The address that answered, after redirections.
  std::string url;
};

enum class HttpFailure {
  None,
  Canceled,      // the user stopped the upload
  NoAnswer,      // the request may have reached the server, but no whole answer came back
  NotConnected,  // nothing was sent: no connection, no TLS
  Certificate,   // the server's certificate did not verify or did not match the pin
};

// A browser's session with one web tool: its cookies, one connection kept open, TLS as the
// Connection says. Not for threads to share.
class HttpSession {
 public:
  explicit HttpSession(Connection connection);
  ~HttpSession();
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  const Connection& connection() const noexcept { return connection_; }

  // `relative` resolved against `base` as a browser does («index.php?route=/», «/x», «?a=b»).
  static std::string resolve(std::string_view base, std::string_view relative);
  // `text` percent-encoded for a URL's query.
  static std::string escape(std::string_view text);
  // `url` without a user and password in it, for what is shown and recorded.
  static std::string withoutCredentials(std::string_view url);

  [[nodiscard]] Result<HttpAnswer> get(const std::string& url);
  [[nodiscard]] Result<HttpAnswer> post(
      const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields);
  // A multipart form with one file, as a browser uploads it.
  [[nodiscard]] Result<HttpAnswer> upload(
      const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
      const std::string& fileField, const std::string& fileName, const std::string& bytes);

  // Called while an upload goes on with the bytes sent of the whole; cancels the transfer when
  // `cancel` is set.
  void setProgress(std::function<void(std::int64_t sent, std::int64_t total)> progress) {
    progress_ = std::move(progress);
  }
  void setCancel(const std::atomic<bool>* cancel) noexcept { cancel_ = cancel; }

  // What kind of failure the last request ended in.
  HttpFailure lastFailure() const noexcept { return lastFailure_; }

 private:
  struct Handle;
  [[nodiscard]] Result<HttpAnswer> perform(const std::string& url);

  Connection connection_;
  std::unique_ptr<Handle> handle_;
  std::function<void(std::int64_t, std::int64_t)> progress_;
  const std::atomic<bool>* cancel_ = nullptr;
  HttpFailure lastFailure_ = HttpFailure::None;
};

}  // namespace halvorix::import
