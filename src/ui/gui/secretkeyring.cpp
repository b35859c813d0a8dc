// The desktop keyring through libsecret. No Qt here: glib's headers and Qt's keywords do not mix.
#include <libsecret/secret.h>

#include "ui/gui/keyring.h"

namespace halvorix::gui {

namespace {

// Items are found by these attributes; the label is what the keyring's own window shows.
const SecretSchema* importSchema() {
  // Static because callers receive a pointer to it that must outlive this call. The entry with a
  // null name ends the attribute list. SECRET_SCHEMA_NONE makes the schema's name part of the
  // match, so renaming it would hide items stored before.
  static const SecretSchema schema = {"org.halvorix.Import",
                                      SECRET_SCHEMA_NONE,
                                      {{"address", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                      0,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr,
                                      nullptr};
  return &schema;
}

// The error of a call that set `error`, which it frees.
Error keyringError(const char* doing, GError* error) {
  // The message is copied before the error that owns it is freed. Without an error or message the
  // reason stays empty and the text shows "()".
  std::string reason = error != nullptr && error->message != nullptr ? error->message : "";
  if (error != nullptr) g_error_free(error);
  // `doing` has to read on from "Can't": "write to" gives "Can't write to the desktop's keyring".
  return Error(Errc::Io, std::string("Can't ") + doing + " the desktop's keyring (" + reason +
                             "): unlock it, or type the password each time.");
}

class SecretKeyring final : public Keyring {
 public:
  Result<std::optional<std::string>> password(const std::string& address,
                                              const std::string& user) override {
    GError* error = nullptr;
    // The null after the attribute pairs ends the variable argument list.
    gchar* found = secret_password_lookup_sync(importSchema(), nullptr, &error, "address",
                                               address.c_str(), "user", user.c_str(), nullptr);
    // Checked before the null result: a failed lookup returns null too, and would otherwise pass
    // for a password that was never stored.
    if (error != nullptr) return keyringError("read", error);
    if (found == nullptr) return std::optional<std::string>();
    // Copied while libsecret's buffer is still valid. An empty stored password remains a value,
    // distinct from the empty optional above.
    std::optional<std::string> kept(found);
    secret_password_free(found);  // wiped before it is freed
    return kept;
  }

  MaybeError store(const std::string& address, const std::string& user,
                   const std::string& password) override {
    GError* error = nullptr;
    const std::string label = "Halvorix import: " + user + " at " + address;
    // An item with the same address and user is replaced, since the label takes no part in
    // matching.
    secret_password_store_sync(importSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                               password.c_str(), nullptr, &error, "address", address.c_str(),
                               "user", user.c_str(), nullptr);
    if (error != nullptr) return keyringError("write to", error);
    return std::nullopt;
  }

  MaybeError forget(const std::string& address, const std::string& user) override {
    GError* error = nullptr;
    // The call returns false both on failure and when nothing matched, so `error` decides:
    // forgetting a password that was never stored succeeds.
    secret_password_clear_sync(importSchema(), nullptr, &error, "address", address.c_str(), "user",
                               user.c_str(), nullptr);
    if (error != nullptr) return keyringError("write to", error);
    return std::nullopt;
  }
};

}  // namespace

std::unique_ptr<Keyring> desktopKeyring() { return std::make_unique<SecretKeyring>(); }

}  // namespace halvorix::gui
