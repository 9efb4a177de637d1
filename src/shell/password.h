#pragma once
// Passwords are kept only as salted one-way hashes: PBKDF2 with SHA-256 over the password and a
// random salt, stored as one text "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64 parts).

#include <QString>

namespace vm {

inline constexpr int kPasswordIterations = 60000;

// A new salted hash of the password.
QString hashPassword(const QString &password);
// Whether a stored value is in hash form (anything else is a password kept in clear).
bool isPasswordHash(const QString &stored);
// Checks a typed password against a stored value: a hash is recomputed with its salt and compared
// whole; a value kept in clear is compared whole, its trailing blanks ignored.
bool verifyPassword(const QString &typed, const QString &stored);

} // namespace vm
