#pragma once
// The SMS gateway's balance query through the shared client (shell/smsgateway.h):
// GET http://<host>:<port>/SmQueryGet.asp?username=..&password=..
// (each value percent-encoded from its Big5 bytes, RFC 3986) and the
// "AccountPoint=" word of the reply. The address, which holds the password, is never logged or
// shown.

#include <QString>

namespace vm {

struct SmsBalance
{
    enum Kind { Balance, NoWord, Failed } kind = Failed;
    QString balance;
};

// The reply's text read as the query reads it.
SmsBalance readBalanceReply(const QString &reply);
// The query's address (for the tests; never to be shown).
QString smsBalanceQuery(const QString &account, const QString &password);
// Asks the gateway and waits at most timeoutMs for the whole reply (an event loop of its own).
SmsBalance querySmsBalance(const QString &host, int port, const QString &account, const QString &password,
                           int timeoutMs = 10000);

} // namespace vm
