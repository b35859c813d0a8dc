#pragma once

#include <memory>
#include <optional>
#include <string>

#include "errors/error.h"

namespace halvorix::gui {

// Where the window keeps an import's password when the user asks it to: the desktop's keyring,
// never the settings file. A password is kept for a user at a web tool's address (without any
// user or password in it).
class Keyring {
 public:
  virtual ~Keyring() = default;
  // The password kept for `user` at `address`; none when none is kept. An error when the keyring
  // cannot be reached (no keyring service on the session's bus) or is locked and stays so.
  [[nodiscard]] virtual Result<std::optional<std::string>> password(const std::string& address,
                                                                    const std::string& user) = 0;
  [[nodiscard]] virtual MaybeError store(const std::string& address, const std::string& user,
                                         const std::string& password) = 0;
  // Forgets the password kept for `user` at `address`, if one is.
  [[nodiscard]] virtual MaybeError forget(const std::string& address, const std::string& user) = 0;
};

// The desktop's keyring through libsecret: the Secret Service of the session's D-Bus (GNOME's
// keyring, KDE's wallet, KeePassXC).
std::unique_ptr<Keyring> desktopKeyring();

}  // namespace halvorix::gui
