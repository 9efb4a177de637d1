/*
 * Builds the balance request, sends it through the shared gateway client and cuts the balance out
 * of the decoded reply. The result separates a failed request from a reply that lacks the expected
 * word.
 */
#include "shell/smsbalance.h"

#include "platform/text/big5.h"
#include "shell/smsgateway.h"

#include <QRegularExpression>

namespace vm {

QString smsBalanceQuery(const QString &account, const QString &password)
{
    return QString::fromLatin1("SmQueryGet.asp?"
                               + smsQuery({{QStringLiteral("username"), account}, {QStringLiteral("password"), password}}));
}

SmsBalance readBalanceReply(const QString &reply)
{
    static const QRegularExpression word(QStringLiteral("\\bAccountPoint\\b"));
    const QRegularExpressionMatch m = word.match(reply);
    if (!m.hasMatch())
        return {SmsBalance::NoWord, {}};
    // The word has 12 characters, 13 with its equals sign, so "AccountPoint=250" gives "250" and
    // "AccountPoint 250" gives " 250". At most 99 characters after the word are looked at.
    const QString taken = reply.mid(m.capturedStart(), 12 + 99).trimmed();
    const qsizetype eq = taken.indexOf(QLatin1String("AccountPoint="));
    QString balance = eq >= 0 ? taken.mid(eq + 13) : taken.mid(12);
    balance.remove(QLatin1Char('\r'));
    balance.remove(QLatin1Char('\n'));
    return {SmsBalance::Balance, balance};
}

SmsBalance querySmsBalance(const QString &host, int port, const QString &account, const QString &password,
                           int timeoutMs)
{
    const SmsGatewayReply reply = smsGatewayGet(host, smsBalanceQuery(account, password).toLatin1(), timeoutMs, port);
    // A default SmsBalance has the kind Failed.
    if (!reply.ok)
        return {};
    return readBalanceReply(text::fromBig5(reply.body));
}

} // namespace vm
