#pragma once
// The SMS gateway client shared by the balance query and the send windows: plain HTTP GET
// requests to http://<host>:<port>/<path>?<query>. The host comes from `sms_gateway_host`
// ("name" or "name:port"; port 9600 unless given). Every value of a query is percent-encoded
// (RFC 3986, unreserved characters kept) from its Big5 bytes, and the address is built as bytes
// so nothing re-encodes it. The address holds the password: it is never logged or shown, and the
// failure texts are our own (Qt's network errors name the address).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vm {

inline constexpr int kSmsGatewayDefaultPort = 9600;
inline constexpr int kSmsGatewayTimeoutMs = 10000;
// The longest message, in Big5 bytes after trimming.
inline constexpr int kSmsMaxBytes = 160;
// The most of a gateway's reply that is taken: a reply is one short line, so anything near this
// is no gateway's answer and the connection is dropped.
inline constexpr qint64 kSmsReplyMaxBytes = qint64(1) << 20;

// A value's Big5 bytes percent-encoded; false in *ok when the text holds a character Big5 lacks.
QByteArray smsPercentEncoded(const QString &value, bool *ok = nullptr);
// "k1=v1&k2=v2..." in the order given, an empty value as "k=".
QByteArray smsQuery(const QList<QPair<QString, QString>> &keys, bool *ok = nullptr);
// The send request's path and query for one message (account and password trimmed, the number
// and text trimmed, dashes kept).
QByteArray smsSendRequest(const QString &account, const QString &password, const QString &mobile,
                          const QString &text, bool *ok = nullptr);

struct SmsGatewayReply
{
    bool ok = false;  // an HTTP reply without error came back in time
    bool tooLarge = false; // the reply said or grew to more than kSmsReplyMaxBytes
    QByteArray body;
};

// One GET of `pathAndQuery` on the gateway `host` ("name[:port]"; `defaultPort` when none is
// given). A blank or malformed host, a refused connection, an HTTP error, a connection closed
// before the reply or no reply within timeoutMs is a failure. A reply longer than
// kSmsReplyMaxBytes is a failure too, dropped as soon as it says or grows so, after the message
// naming the gateway. Runs an event loop of its own.
SmsGatewayReply smsGatewayGet(const QString &host, const QByteArray &pathAndQuery,
                              int timeoutMs = kSmsGatewayTimeoutMs, int defaultPort = kSmsGatewayDefaultPort);

// The gateway password is kept in the desktop keyring under this service, for the account
// `sms_account`; its places in settings string 5 (`sms_password`) stay blank.
inline constexpr auto kSmsKeyringService = "vmerp_or sms";

// Keeps the gateway password of the account in the keyring; false when no keyring can be had.
bool storeSmsPassword(const QString &account, const QString &password);

// A password in clear in `sms_password`, trimmed; empty when blank or only the '0' filling of
// a new site's settings.
QString smsPasswordInClear();

// The gateway password of the saved account. A password an earlier installation left in clear in
// `sms_password` is used and moved to the keyring (its places blanked in the file) when the
// keyring takes it. Nothing, after the message "S 桌面密碼庫無法使用,無法取得簡訊密碼", when
// there is no such password and no keyring can be had.
std::optional<QString> smsGatewayPassword();

// What a send through the module settings' gateway gave.
enum class SmsSend { Sent, Failed, NoGateway, BadText, NoPassword };

// Sends one message with the saved `sms_provider`, `sms_account`, the account's password
// (smsGatewayPassword; NoPassword when it cannot be had) and `sms_gateway_host`: only provider
// '0' has a gateway (NoGateway otherwise, nothing sent).
SmsSend sendSms(const QString &mobile, const QString &text, int timeoutMs = kSmsGatewayTimeoutMs);

// Whether the trimmed text fits one message (kSmsMaxBytes Big5 bytes).
bool smsTextFits(const QString &text);
// Whether every character of the text has a Big5 code.
bool smsTextEncodable(const QString &text);

} // namespace vm
