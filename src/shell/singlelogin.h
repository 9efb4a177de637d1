#pragma once
// The single login of single_password '0': the shared id (login_user_id) and password. The
// password is kept as its salted hash (login_password_hash); a value in positions 345-359 of
// string 1 (login_password) is a password typed there in clear, by an earlier installation or
// through the technician console, and it is the password in force until it is first used.

#include <QString>

namespace vm {

// The stored form the login checks against: the clear value when one is there, else the hash.
QString singlePasswordInForce();

// The id and password of the single login (id compared trimmed, password as the login check).
bool singleLoginMatches(const QString &id, const QString &password);

// Keeps the single login's password as its hash and blanks the clear positions; with an id,
// the id too. The settings file is written; false with *error when it cannot be.
bool storeSingleLogin(const QString &password, QString *error, const QString &id = QString());

// Whether single mode still runs on the id and password the settings file ships with (all
// zeros), which every installation knows.
bool shippedSingleLoginInForce();

} // namespace vm
