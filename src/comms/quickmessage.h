#pragma once
// Writing a message from the quick windows (tunknow, addmsg), without widgets: the number taken
// for the date and the row inserted in one write transaction, so a failed insert gives no number
// away and no message is stored without its number.

#include "platform/db/queryresult.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace vm::comms {

// The stored customer's address, telephone, fax, contact and e-mail as a message holds them
// (address, tel, fax, attention, email; cut to the message's widths), blanks when no stored
// customer has the code, into *contacts; not ok, with the store's reason, when the customer file
// cannot be read.
[[nodiscard]] db::QueryResult customerContacts(const QSqlDatabase &db, const QString &ctmno, QVariantHash *contacts);

// Takes a message number for `date` and inserts the row with it (tradeno set here). The number,
// or "" when refused (the reason shown: the numbering's message, the store's refusal).
QString writeNewMessage(const QSqlDatabase &db, QVariantHash row, const QDate &date);

} // namespace vm::comms
