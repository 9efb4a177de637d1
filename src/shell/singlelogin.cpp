#include "shell/singlelogin.h"

#include "common/settings.h"
#include "shell/password.h"

namespace vm {

namespace {

const QString kShippedId(10, QLatin1Char('0'));
const QString kShippedPassword(15, QLatin1Char('0'));

} // namespace

QString singlePasswordInForce()
{
    const QString clear = setting(QStringLiteral("login_password"));
    if (!clear.trimmed().isEmpty())
        return clear;
    const QString hash = setting(QStringLiteral("login_password_hash")).trimmed();
    return isPasswordHash(hash) ? hash : clear;
}

bool singleLoginMatches(const QString &id, const QString &password)
{
    return id == setting(QStringLiteral("login_user_id")).trimmed()
           && verifyPassword(password, singlePasswordInForce());
}

bool storeSingleLogin(const QString &password, QString *error, const QString &id)
{
    QList<SettingsChange> changes = {settingChange(QStringLiteral("login_password_hash")),
                                     settingChange(QStringLiteral("login_password"))};
    setSetting(QStringLiteral("login_password_hash"), hashPassword(password));
    setSetting(QStringLiteral("login_password"), QString());
    if (!id.isNull()) {
        setSetting(QStringLiteral("login_user_id"), id);
        changes << settingChange(QStringLiteral("login_user_id"));
    }
    return updateSettings(changes, error);
}

bool shippedSingleLoginInForce()
{
    return settingIs(QStringLiteral("single_password"), QLatin1StringView("0"))
           && singleLoginMatches(kShippedId, kShippedPassword);
}

} // namespace vm
