/*
 * Checks and stores the shared login kept in the settings. Checks go through
 * singlePasswordInForce, where a non-blank clear value wins over the hash. Storing sets the hash
 * and blanks the clear value together, since a clear value left behind would override the new
 * hash.
 */
#include "shell/singlelogin.h"

#include "common/settingentries.h"
#include "common/settings.h"
#include "shell/password.h"

namespace vm {

namespace {

const QString kShippedId(10, QLatin1Char('0'));
const QString kShippedPassword(15, QLatin1Char('0'));

} // namespace

QString singlePasswordInForce()
{
    const QString clear = settings::loginPassword.text();
    if (!clear.trimmed().isEmpty())
        return clear;
    const QString hash = settings::loginPasswordHash.text().trimmed();
    // Text that is not a hash counts as none, and the blank clear value is returned.
    return isPasswordHash(hash) ? hash : clear;
}

bool singleLoginMatches(const QString &id, const QString &password)
{
    return id == settings::loginUserId.text().trimmed()
           && verifyPassword(password, singlePasswordInForce());
}

bool storeSingleLogin(const QString &password, QString *error, const QString &id)
{
    QList<SettingsChange> changes = {settings::loginPasswordHash.change(),
                                     settings::loginPassword.change()};
    settings::loginPasswordHash.set(hashPassword(password));
    settings::loginPassword.set(QString());
    // A null id keeps the stored one; an empty but non-null id replaces it.
    if (!id.isNull()) {
        settings::loginUserId.set(id);
        changes << settings::loginUserId.change();
    }
    return updateSettings(changes, error);
}

bool shippedSingleLoginInForce()
{
    return settings::singlePassword.is("0")
           && singleLoginMatches(kShippedId, kShippedPassword);
}

} // namespace vm
