/*
 * Keeps a web session on one libcurl handle, so that cookies from one request go out with the
 * next. get, post and upload set the kind of request on the handle and leave the transfer to
 * perform, which gathers the body, reports upload progress, watches the cancel flag and sorts
 * failures into lastFailure_ and a message. checkConnection judges the address and the pin and
 * should run before a session is built, because the constructor reports no errors. With a pin, the
 * comparison with the certificate's fingerprint replaces the usual check against authorities.
 */
#include "core/import/httpsession.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <cctype>
#include <cstring>
#include <mutex>

namespace halvorix::import {

namespace {

// curl_global_init is to run once per process, however many sessions there are.
std::once_flag curlStarted;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The host of an absolute URL, without user, port or brackets, in lower case.
std::string hostOf(std::string_view url) {
  // Cuts the path and query off first, so that an '@' in them is not taken for the end of a user
  // name. From «me@[::1]:8443» the result is «::1». Text without a scheme gives "".
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with("[")) return lower(rest.substr(1, rest.find(']') - 1));
  return lower(rest.substr(0, rest.find(':')));
}

// Takes 64 hexadecimal digits in either case, with colons or spaces between them. `out` is written
// only when the whole text is valid.
bool parsePin(std::string_view text, std::array<unsigned char, 32>& out) {
  std::string hex;
  for (char c : text) {
    if (c == ':' || c == ' ') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (hex.size() != 64) return false;
  for (std::size_t i = 0; i < 32; ++i) {
    // Relies on the digits having been lowered above: «ab» gives 10 * 16 + 11 = 171.
    auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    out[i] = static_cast<unsigned char>(nibble(hex[2 * i]) * 16 + nibble(hex[2 * i + 1]));
  }
  return true;
}

// Accepts the server's chain exactly when its own certificate has the pinned fingerprint: the
// pin takes the place of the authorities, it does not switch checking off.
int verifyPinned(X509_STORE_CTX* store, void* arg) {
  const auto* pin = static_cast<const std::array<unsigned char, 32>*>(arg);
  // The leaf is the server's own certificate. Only its digest is compared; issuer and dates play
  // no part here, so a self-signed certificate can pass.
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The digest covers the whole encoded certificate, not just its public key, so a renewed
  // certificate needs a new pin even if the key stays the same.
  if (leaf != nullptr && X509_digest(leaf, EVP_sha256(), digest.data(), &length) == 1 &&
      length == pin->size() && std::memcmp(digest.data(), pin->data(), pin->size()) == 0) {
    // The return value decides the handshake, while the error code is what OpenSSL later gives as
    // the result of the verification, so both are set.
    X509_STORE_CTX_set_error(store, X509_V_OK);
    return 1;
  }
  X509_STORE_CTX_set_error(store, X509_V_ERR_CERT_REJECTED);
  return 0;
}

// libcurl calls this while setting up a TLS context, before the handshake. `pin` points to
// Handle::pin, which must live as long as the handle. The cast requires a libcurl built on
// OpenSSL.
CURLcode pinContext(CURL*, void* context, void* pin) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(context), verifyPinned, pin);
  return CURLE_OK;
}

// May be called many times for one answer, so it appends. Returning anything but the number of
// bytes handed in would make libcurl fail the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

bool isLoopback(std::string_view url) {
  const std::string host = hostOf(url);
  return host == "localhost" || host == "::1" || host.starts_with("127.") ||
         host.ends_with(".localhost");
}

// Reports the first problem found, in the order address, plain HTTP, pin; nullopt means that all
// three checks passed.
MaybeError checkConnection(const Connection& connection) {
  // Without «://» this takes the whole address as the scheme, which the next condition turns down.
  const std::string scheme = lower(connection.url.substr(0, connection.url.find("://")));
  if (connection.url.find("://") == std::string::npos || (scheme != "http" && scheme != "https") ||
      hostOf(connection.url).empty()) {
    return Error(Errc::Usage, "The address \"" + connection.url +
                                  "\" is not a web address: give the page you log in at, such as "
                                  "https://example.com/phpmyadmin/.");
  }
  if (scheme == "http" && !isLoopback(connection.url) && !connection.insecureHttp) {
    return Error(Errc::Usage,
                 "The address " + connection.url +
                     " is plain HTTP, which would send the password in the clear: use its https:// "
                     "address, or give --insecure-http if you accept that.");
  }
  // Parsed only to see whether it is valid; the constructor parses the pin again for its own use.
  std::array<unsigned char, 32> pin{};
  if (!connection.pin.empty() && !parsePin(connection.pin, pin)) {
    return Error(Errc::Usage,
                 "The pin \"" + connection.pin +
                     "\" is not a SHA-256 fingerprint: give the certificate's 64 hexadecimal "
                     "digits, as `openssl x509 -noout -fingerprint -sha256` prints them.");
  }
  return std::nullopt;
}

// libcurl holds raw pointers to `body`, `errorText` and `pin`, so they must not move. The session
// owns the Handle through a unique_ptr, which keeps their addresses fixed.
struct HttpSession::Handle {
  CURL* curl = nullptr;
  std::array<unsigned char, 32> pin{};
  bool pinned = false;
  std::string body;
  char errorText[CURL_ERROR_SIZE] = {};
  // Runs before the members are destroyed, so the buffers libcurl points to still exist during the
  // cleanup.
  ~Handle() {
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

HttpSession::HttpSession(Connection connection)
    : connection_(std::move(connection)), handle_(std::make_unique<Handle>()) {
  std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  handle_->curl = curl_easy_init();
  CURL* c = handle_->curl;
  // The failure isn't reported here: get, post and upload test for the null handle and return an
  // error.
  if (c == nullptr) return;
  curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // cookies kept in memory only
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Redirections stay on the protocols of the address the user gave.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A session that starts on https can't be redirected down to http, while one that starts on http
  // may move up to https.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                   lower(connection_.url).starts_with("https") ? "https" : "http,https");
  // Keeps libcurl from using signals for its timeouts, which would not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Limits connecting only. The transfer itself has no time limit here; the cancel flag can end
  // it.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "halvorix-import");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, handle_->errorText);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &handle_->body);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // parsePin fills handle_->pin as part of the condition. A pin that does not parse leaves
  // `pinned` false and the ordinary certificate checks in force.
  if (!connection_.pin.empty() && parsePin(connection_.pin, handle_->pin)) {
    handle_->pinned = true;
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, pinContext);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &handle_->pin);
    // The pinned certificate is the server's identity; its names need not match the address.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (!connection_.basicUser.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(c, CURLOPT_USERNAME, connection_.basicUser.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, connection_.basicPassword.c_str());
  }
}

// Defined here because the unique_ptr can destroy a Handle only where that type is complete.
HttpSession::~HttpSession() = default;

// Turns a link found on the page `base` into a full address. From the path /tools/index.php?a=1,
// «import.php» leads to /tools/import.php, «?b=2» to /tools/index.php?b=2 and «/x» to /x, all on
// the same origin.
std::string HttpSession::resolve(std::string_view base, std::string_view relative) {
  if (relative.find("://") != std::string_view::npos) return std::string(relative);
  std::size_t scheme = base.find("://");
  // The search starts behind «://», whose slashes would otherwise be taken for the start of the
  // path. With no slash after the host, the whole base is the origin and the path counts as «/».
  std::size_t hostEnd = base.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  std::string_view origin = base.substr(0, hostEnd);
  if (relative.starts_with("/")) return std::string(origin) + std::string(relative);
  std::string_view path = hostEnd == std::string_view::npos ? "/" : base.substr(hostEnd);
  if (relative.starts_with("?"))
    return std::string(origin) + std::string(path.substr(0, path.find('?'))) +
           std::string(relative);
  // The query goes first, since a slash inside it would otherwise pass for the last one of the
  // path.
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  return std::string(origin) + std::string(path) + std::string(relative);
}

// Leaves letters, digits and - _ . ~ alone and writes every other byte as % and two digits: a
// space becomes %20, and the two UTF-8 bytes c3 a9 become %C3%A9.
std::string HttpSession::escape(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 between 0 and 15 for bytes above 127 too.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string HttpSession::withoutCredentials(std::string_view url) {
  std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return std::string(url);
  // Only the part before the path is searched, so an '@' further on stays. «me:x@host/a» behind
  // the scheme becomes «host/a».
  std::size_t hostEnd = url.find_first_of("/?#", scheme + 3);
  std::size_t at = url.substr(0, hostEnd).rfind('@');
  if (at == std::string_view::npos || at < scheme) return std::string(url);
  return std::string(url.substr(0, scheme + 3)) + std::string(url.substr(at + 1));
}

// Expects a handle that is not null and a request already set up by get, post or upload.
Result<HttpAnswer> HttpSession::perform(const std::string& url) {
  CURL* c = handle_->curl;
  handle_->body.clear();
  // Emptied so that text left from an earlier request is not reported for this one; when it stays
  // empty, curl_easy_strerror supplies the reason.
  handle_->errorText[0] = '\0';
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Without this libcurl would not call the progress function, and neither canceling nor progress
  // would work.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // The unary plus turns the lambda into a plain function pointer, since curl_easy_setopt takes
  // variable arguments and can't convert it by itself.
  curl_easy_setopt(
      c, CURLOPT_XFERINFOFUNCTION,
      +[](void* self, curl_off_t, curl_off_t, curl_off_t total, curl_off_t sent) -> int {
        auto* s = static_cast<HttpSession*>(self);
        // A non-zero return makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which becomes
        // HttpFailure::Canceled below.
        if (s->cancel_ != nullptr && s->cancel_->load()) return 1;
        // Both figures are for the upload; the total is 0 while there is nothing to send or the
        // size is unknown, and then nothing is reported.
        if (s->progress_ && total > 0) s->progress_(sent, total);
        return 0;
      });
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, this);
  const CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    std::string reason =
        handle_->errorText[0] != '\0' ? handle_->errorText : curl_easy_strerror(code);
    switch (code) {
      case CURLE_ABORTED_BY_CALLBACK:
        lastFailure_ = HttpFailure::Canceled;
        return Error(Errc::Canceled, "The upload to " + url + " was stopped.");
      case CURLE_PEER_FAILED_VERIFICATION:
      case CURLE_SSL_CACERT_BADFILE:
      case CURLE_SSL_CERTPROBLEM:
      case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        lastFailure_ = HttpFailure::Certificate;
        // The advice depends on whether a pin was in use: with one, the fingerprint differs;
        // without one, the certificate could not be verified in the usual way.
        return Error(
            Errc::Io,
            "The certificate of " + url + " does not verify (" + reason + "): " +
                (handle_->pinned
                     ? "it is not the certificate whose fingerprint --pin gives; check the "
                       "fingerprint with the server's administrator."
                     : "if the server uses a certificate of its own, give its SHA-256 "
                       "fingerprint with --pin after checking it with the server's "
                       "administrator."));
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_CONNECT:
      case CURLE_SSL_CONNECT_ERROR:
      case CURLE_URL_MALFORMAT:
      case CURLE_UNSUPPORTED_PROTOCOL:
        lastFailure_ = HttpFailure::NotConnected;
        return Error(Errc::Io, "Can't reach " + url + " (" + reason +
                                   "): check the address and that the server is up.");
      // Takes every code not named above, too many redirections among them. The request may have
      // reached the server by then, unlike a failed connection.
      default:
        lastFailure_ = HttpFailure::NoAnswer;
        return Error(Errc::Io, "The server at " + url + " stopped answering (" + reason +
                                   "): check that it is up, then run the import again.");
    }
  }
  // An HTTP error status also ends up here: a 404 or 500 is an answer, and the caller has to look
  // at `status`.
  lastFailure_ = HttpFailure::None;
  HttpAnswer answer;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  // The address after all redirections, which may differ from `url`; relative links on the page
  // belong to this one.
  char* effective = nullptr;
  curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective);
  answer.url = effective != nullptr ? effective : url;
  answer.body = std::move(handle_->body);
  // A string that was moved from has no specified content, so it is emptied explicitly.
  handle_->body.clear();
  return answer;
}

Result<HttpAnswer> HttpSession::get(const std::string& url) {
  if (handle_->curl == nullptr)
    return Error(Errc::Io, "Can't start a web session: libcurl failed.");
  // The handle remembers its last request, so this is what turns it back to GET after a post or an
  // upload.
  curl_easy_setopt(handle_->curl, CURLOPT_HTTPGET, 1L);
  return perform(url);
}

Result<HttpAnswer> HttpSession::post(
    const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields) {
  if (handle_->curl == nullptr)
    return Error(Errc::Io, "Can't start a web session: libcurl failed.");
  std::string body;
  // Names and values are escaped before joining, so an '&' or '=' inside them can't split a field:
  // «a b» with «1&2» is sent as a%20b=1%262.
  for (const auto& [name, value] : fields) {
    char* n = curl_easy_escape(handle_->curl, name.data(), static_cast<int>(name.size()));
    char* v = curl_easy_escape(handle_->curl, value.data(), static_cast<int>(value.size()));
    if (!body.empty()) body += '&';
    body += n;
    body += '=';
    body += v;
    curl_free(n);
    curl_free(v);
  }
  // The size has to be set before the data, because CURLOPT_COPYPOSTFIELDS copies that many bytes
  // when it is called.
  curl_easy_setopt(handle_->curl, CURLOPT_POSTFIELDSIZE_LARGE,
                   static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle_->curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  auto answer = perform(url);
  return answer;
}

Result<HttpAnswer> HttpSession::upload(
    const std::string& url, const std::vector<std::pair<std::string, std::string>>& fields,
    const std::string& fileField, const std::string& fileName, const std::string& bytes) {
  if (handle_->curl == nullptr)
    return Error(Errc::Io, "Can't start a web session: libcurl failed.");
  curl_mime* mime = curl_mime_init(handle_->curl);
  for (const auto& [name, value] : fields) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, name.c_str());
    // Giving the size lets a value contain zero bytes. curl_mime_data makes a copy, so for the
    // file below its bytes are in memory twice during the upload.
    curl_mime_data(part, value.data(), value.size());
  }
  // The file goes last, after all the ordinary fields.
  curl_mimepart* file = curl_mime_addpart(mime);
  curl_mime_name(file, fileField.c_str());
  curl_mime_filename(file, fileName.c_str());
  curl_mime_type(file, "application/octet-stream");
  curl_mime_data(file, bytes.data(), bytes.size());
  curl_easy_setopt(handle_->curl, CURLOPT_MIMEPOST, mime);
  auto answer = perform(url);
  // The handle has to let go of the form before it is freed, or the next request on it would use
  // freed memory. That is why the answer is kept in a variable first.
  curl_easy_setopt(handle_->curl, CURLOPT_MIMEPOST, nullptr);
  curl_mime_free(mime);
  return answer;
}

}  // namespace halvorix::import
