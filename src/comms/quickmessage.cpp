/*
 * Works on the connection the caller passes: one function reads contact data, the other stores a
 * message. They share no state; a caller can put the contacts it has read into the row it hands to
 * writeNewMessage. A refusal to store is shown to the user and comes back as an empty string.
 */
#include "comms/quickmessage.h"

#include "comms/messagenumbering.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"


namespace vm::comms {

db::QueryResult customerContacts(const QSqlDatabase &db, const QString &ctmno, QVariantHash *contacts)
{
    const db::QueryResult r = db::runQuery(
        db,
        QStringLiteral("SELECT \"addressc\", \"tel1\", \"fax1\", \"attention\", \"email\" FROM \"ctm\" "
                       "WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1"),
        {ctmno.trimmed()});
    const char *fields[] = {"address", "tel", "fax", "attention", "email"};
    const char *columns[] = {"addressc", "tel1", "fax1", "attention", "email"};
    const int widths[] = {60, 20, 20, 30, 50};
    contacts->clear();
    // The three arrays are read in step: i = 0 stores addressc under "address", cut to 60. A
    // further field needs an entry in each array and a higher bound here.
    for (int i = 0; i < 5; ++i)
        contacts->insert(QString::fromLatin1(fields[i]),
                         text::big5Left(r.value(QString::fromLatin1(columns[i])).toString(), widths[i]));
    return r;
}

QString writeNewMessage(const QSqlDatabase &db, QVariantHash row, const QDate &date)
{
    db::WriteTransaction t(db);
    if (!t.isActive()) {
        msgbox(tr2("S目前檔案被鎖定,請重試", "SThe file is locked, please try again"));
        return QString();
    }
    const QString number = MessageNumbering::messages().take(db, date);
    if (number.isEmpty())
        return QString();   // the numbering has said why
    // row is a copy, so the caller's map stays as it was; a tradeno already in it is replaced.
    row.insert(QStringLiteral("tradeno"), number);
    db::StoreError error;
    if (db::insertRow(db, *db::SchemaRegistry::instance().table(QStringLiteral("svevent")), row, &error) < 0) {
        msgbox(error);
        return QString();
    }
    if (!t.commit()) {
        msgbox(tr2("S存檔不成功,請重存!", "SSave failed, please save again!"));
        return QString();
    }
    return number;
}

} // namespace vm::comms
