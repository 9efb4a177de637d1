#pragma once
// Secrets in the desktop's keyring (the Secret Service of the session bus: GNOME Keyring, KWallet).
// Every call gives up after the timeout, so a session without a keyring, or one that would ask
// the user to unlock it, never holds the program up. Secrets are never written anywhere else.

#include <QString>

namespace vm::desktop {

// The secret stored for the service and account; empty when there is none or the keyring cannot
// be reached in time. *reached tells the two apart: false when no keyring answered.
QString lookupSecret(const QString &service, const QString &account, int timeoutMs = 5000,
                     bool *reached = nullptr);

// Stores the secret for the service and account (replacing an older one) in the default
// collection. False when the keyring cannot be reached in time or refuses.
bool storeSecret(const QString &service, const QString &account, const QString &label,
                 const QString &secret, int timeoutMs = 5000);

} // namespace vm::desktop
