#include "shell/smsbalance.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace vm {

namespace {

QByteArray encoded(const QString &v)
{
    QByteArray out;
    for (const char c : v.toUtf8()) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (plain)
            out += c;
        else
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

} // namespace

QString smsBalanceQuery(const QString &account, const QString &password)
{
    return QStringLiteral("SmQueryGet.asp?username=") + QString::fromLatin1(encoded(account))
           + QStringLiteral("&password=") + QString::fromLatin1(encoded(password));
}

SmsBalance readBalanceReply(const QString &reply)
{
    static const QRegularExpression word(QStringLiteral("\\bAccountPoint\\b"));
    const QRegularExpressionMatch m = word.match(reply);
    if (!m.hasMatch())
        return {SmsBalance::NoWord, {}};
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
    if (host.trimmed().isEmpty())
        return {};
    const QUrl url = QUrl::fromEncoded(QStringLiteral("http://%1:%2/").arg(host.trimmed()).arg(port).toUtf8()
                                       + smsBalanceQuery(account, password).toLatin1());
    if (!url.isValid())
        return {};
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nam.get(request);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    SmsBalance result;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
        result = readBalanceReply(QString::fromUtf8(reply->readAll()));
    reply->abort();
    return result;
}

} // namespace vm
