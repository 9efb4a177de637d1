/*
 * Sends requests to the SMS gateway and manages the password they need. A send checks the
 * provider, obtains the password, builds the query from Big5 bytes and runs one blocking GET; the
 * balance query shares the encoder and the GET. The password comes from the settings when one
 * stands there in clear, and is then moved to the keyring, otherwise from the keyring itself.
 * Encoding problems travel back through the ok flags, so a caller must test them before sending.
 */
#include "shell/smsgateway.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/desktop/keyring.h"
#include "platform/text/big5.h"
#include "shell/settingswindows.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTimer>
#include <QUrl>

namespace vm {

namespace {

// Tests single bytes, not characters: the second byte of a Big5 pair may be an ASCII letter and is
// then kept, so 乙 (A4 41) becomes "%A4A".
bool unreserved(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// "name" or "name:port" with a plain host name or IPv4 address; empty host on a bad text.
bool splitHost(const QString &text, int defaultPort, QString *host, int *port)
{
    static const QRegularExpression form(QStringLiteral("^([A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)(?::(\\d{1,5}))?$"));
    const QString t = text.trimmed();
    // A field of nothing but zeros counts as unset; the pattern below would accept it as a host
    // name.
    if (t.isEmpty() || t.count(QLatin1Char('0')) == t.size())
        return false;
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return false;
    *host = m.captured(1);
    *port = m.captured(2).isEmpty() ? defaultPort : m.captured(2).toInt();
    // Five digits can exceed the port range: "gw:99999" matches the pattern and is refused here.
    return *port > 0 && *port < 65536;
}

} // namespace

bool smsTextEncodable(const QString &text)
{
    QStringEncoder enc("Big5");
    const QByteArray bytes = enc.encode(text);
    // The round trip also catches a character that was encoded without an error but decodes to
    // something else.
    return !enc.hasError() && text::fromBig5(bytes) == text;
}

bool smsTextFits(const QString &text)
{
    return text::big5Width(text.trimmed()) <= kSmsMaxBytes;
}

QByteArray smsPercentEncoded(const QString &value, bool *ok)
{
    if (ok)
        *ok = smsTextEncodable(value);
    // The bytes are produced even when *ok is false.
    QByteArray out;
    for (const char c : text::toBig5(value)) {
        if (unreserved(c))
            out += c;
        else
            out += '%' + QByteArray::number(uchar(c), 16).rightJustified(2, '0').toUpper();
    }
    return out;
}

QByteArray smsQuery(const QList<QPair<QString, QString>> &keys, bool *ok)
{
    bool all = true;
    QByteArray out;
    for (const auto &[key, value] : keys) {
        bool one = true;
        if (!out.isEmpty())
            out += '&';
        out += key.toLatin1() + '=' + smsPercentEncoded(value, &one);
        // One bad value makes the whole query bad, though the remaining values are still added.
        all = all && one;
    }
    if (ok)
        *ok = all;
    return out;
}

QByteArray smsSendRequest(const QString &account, const QString &password, const QString &mobile,
                          const QString &text, bool *ok)
{
    return "SmSendGet.asp?"
           + smsQuery({{QStringLiteral("username"), account.trimmed()},
                       {QStringLiteral("password"), password.trimmed()},
                       {QStringLiteral("dstaddr"), mobile.trimmed()},
                       {QStringLiteral("DestName"), QString()},
                       {QStringLiteral("dlvtime"), QString()},
                       {QStringLiteral("vldtime"), QString()},
                       {QStringLiteral("smbody"), text.trimmed()},
                       {QStringLiteral("response"), QString()}},
                      ok);
}

SmsGatewayReply smsGatewayGet(const QString &hostText, const QByteArray &pathAndQuery, int timeoutMs,
                              int defaultPort)
{
    QString host;
    int port = 0;
    if (!splitHost(hostText, defaultPort, &host, &port))
        return {};
    // The bytes are already percent-encoded, so they are parsed strictly as they stand instead of
    // being corrected.
    const QUrl url = QUrl::fromEncoded("http://" + host.toLatin1() + ':' + QByteArray::number(port) + '/'
                                           + pathAndQuery,
                                       QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    // The manager owns the reply, so both go when this function returns.
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    // This limit applies to a transfer that stalls; the timer below bounds the whole wait, even
    // for a reply that keeps trickling in.
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = nam.get(request);
    // The reply is taken as it comes, never more of it than the bound: the network buffer holds
    // no more either, so a reply without end costs no memory.
    reply->setReadBufferSize(kSmsReplyMaxBytes);
    SmsGatewayReply result;
    QEventLoop loop;
    const auto drop = [&] {
        result.tooLarge = true;
        loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        // A missing length header reads as 0 and passes; the size check while reading covers that
        // case.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > kSmsReplyMaxBytes)
            drop();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (result.tooLarge)
            return;
        // Reads up to one byte past the bound, which tells a reply of exactly 1048576 bytes
        // (accepted) from a longer one (dropped).
        result.body += reply->read(qMin(reply->bytesAvailable(), kSmsReplyMaxBytes + 1 - result.body.size()));
        if (result.body.size() > kSmsReplyMaxBytes)
            drop();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // User input is held back while waiting, so no click or key can start another action in the
    // middle of the request.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!result.tooLarge && reply->isFinished() && reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2) {
        // Fetches what is still buffered after the last readyRead, under the same bound.
        result.body += reply->read(qMin(reply->bytesAvailable(), kSmsReplyMaxBytes + 1 - result.body.size()));
        result.tooLarge = result.body.size() > kSmsReplyMaxBytes;
        result.ok = !result.tooLarge;
    }
    // Disconnected first, because abort can emit finished, and the handlers refer to locals of
    // this function.
    reply->disconnect(&loop);
    reply->abort();
    if (result.tooLarge) {
        result.body.clear();
        msgbox(QStringLiteral("W簡訊主機 %1 的回覆超過 %2 KB,不是簡訊主機的回覆,已中斷連線")
                   .arg(host)
                   .arg(kSmsReplyMaxBytes >> 10));
    }
    // A partial body or an error page is not handed on.
    if (!result.ok)
        result.body.clear();
    return result;
}

bool storeSmsPassword(const QString &account, const QString &password)
{
    // The trimmed account is the lookup key, and smsGatewayPassword must trim it the same way to
    // find the entry.
    return desktop::storeSecret(QString::fromLatin1(kSmsKeyringService), account.trimmed(),
                                QStringLiteral("vmerp_or sms ") + account.trimmed(), password);
}

QString smsPasswordInClear()
{
    registerSettingsWindowSettings();
    const QString clear = settings::smsPassword.text().trimmed();
    // Blank text also passes this test, as zero equals zero; "0012" is a real password.
    return clear.count(QLatin1Char('0')) == clear.size() ? QString() : clear;
}

std::optional<QString> smsGatewayPassword()
{
    registerSettingsWindowSettings();
    const QString account = settings::smsAccount.text().trimmed();
    const QString clear = smsPasswordInClear();
    if (!clear.isEmpty()) {
        // The clear value is blanked only once the keyring has taken it. If the keyring refuses,
        // it stays in the settings, is used for this call, and the move is tried again next time.
        if (storeSmsPassword(account, clear)) {
            settings::smsPassword.set(QString());
            QString error;
            if (!updateSettings({settings::smsPassword.change()}, &error))
                msgbox(QStringLiteral("W") + error);
        }
        return clear;
    }
    // Tells an unreachable keyring, which gives nullopt, from one that answered, whose result is
    // passed on even when empty.
    bool reached = false;
    const QString secret = desktop::lookupSecret(QString::fromLatin1(kSmsKeyringService), account, 5000, &reached);
    if (!reached) {
        msgbox(QStringLiteral("S 桌面密碼庫無法使用,無法取得簡訊密碼"));
        return std::nullopt;
    }
    return secret;
}

SmsSend sendSms(const QString &mobile, const QString &text, int timeoutMs)
{
    registerSettingsWindowSettings();
    // Tested first, so that without a gateway the keyring is not touched and no message appears.
    if (!settings::smsProvider.is("0"))
        return SmsSend::NoGateway;
    const std::optional<QString> password = smsGatewayPassword();
    if (!password)
        return SmsSend::NoPassword;
    bool ok = true;
    const QByteArray request = smsSendRequest(settings::smsAccount.text(), *password, mobile, text, &ok);
    // The flag covers all values, so an account or password outside Big5 also gives BadText.
    // Length is not tested here; smsTextFits does that.
    if (!ok)
        return SmsSend::BadText;
    return smsGatewayGet(settings::smsGatewayHost.text(), request, timeoutMs).ok ? SmsSend::Sent
                                                                                              : SmsSend::Failed;
}

} // namespace vm
