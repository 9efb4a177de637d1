/*
 * Builds and checks stored password texts. hashPassword and verifyPassword both go through derive,
 * so the two sides run the same key derivation. The iteration count and the salt travel inside the
 * stored text, and verification takes them from there, not from the constant.
 */
#include "shell/password.h"
#include "platform/text/trim.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace vm {

namespace {
const QLatin1String kScheme("pbkdf2-sha256");

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    // The digest and the 32-byte length are not recorded as numbers in the stored text; changing
    // either here makes existing hashes stop matching.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, 32);
}

// Equal lengths compared without an early exit.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}
} // namespace

QString hashPassword(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words, so 4 words fill exactly the 16 bytes left uninitialized
    // above.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), 4);
    const QByteArray hash = derive(password, salt, kPasswordIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kPasswordIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool isPasswordHash(const QString &stored)
{
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    // Base64 text never contains '$', so a text from hashPassword splits into exactly four parts.
    // toInt gives 0 for anything that is not a number, which fails the last test.
    return parts.size() == 4 && parts.at(0) == kScheme && parts.at(1).toInt() > 0;
}

bool verifyPassword(const QString &typed, const QString &stored)
{
    if (!isPasswordHash(stored))
        return typed == text::trimBlanksRight(stored);
    const QStringList parts = stored.trimmed().split(QLatin1Char('$'));
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray hash = QByteArray::fromBase64(parts.at(3).toLatin1());
    return sameBytes(derive(typed, salt, parts.at(1).toInt()), hash);
}

} // namespace vm
