#pragma once
// The telephony program's shared tables and the dial request, without widgets.
//
// fstatus.dbf and tfstatus.dbf lie in the folder caller_id_folder (trimmed, entered with its
// closing separator). A dial request appends one row to each: callid the number, telidno the
// station (_xtelidno), wstatus '2', datadate the computer's date, ttime hh:mm, DateM and every
// other field empty. Both tables are opened and locked exclusively (db::DbfAppender) for the
// append only, both checked before either is written, and closed again at once.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::comms {

// The two table paths of the folder setting.
QString fstatusPath();
QString tfstatusPath();

// What a dial request did.
enum class DialResult {
    Written,        // both rows written
    NoTables,       // either table is missing: "S 撥號主機設定錯誤,請檢查" shown
    Empty,          // nothing left of the number: nothing shown
    BadNumber,      // a character other than digits, *, # and + (the message shown)
    TooLong,        // wider than callid (the message shown)
    Failed,         // a table could not be used (the message, naming the file, shown)
};

// The number as a request carries it: every '-' removed, blanks at both ends trimmed.
QString dialNumber(const QString &typed);

// insertdial: the dial request for the number as shown. The table test comes before the test of
// an empty number; a number must be digits, '*', '#' and '+' only and fit callid.
DialResult insertdial(const QString &number);

// The customer search "查客戶": customers with every non-blank input holding (ctmno equal to the
// code taken as 10 characters; ctmname, one of tel1/tel2/tellist, and addressc containing the
// trimmed text, case-sensitive, dashes kept), in customer-number order. Empty when all four are
// blank.
QStringList findCustomers(const QSqlDatabase &db, const QString &code, const QString &name, const QString &tel,
                          const QString &address);

// The search as the windows run it: "S查無資料" when nothing is found, else the browse picker
// lookctm over the found customers; the chosen number, blank when nothing was found or chosen.
QString searchCustomer(const QSqlDatabase &db, const QString &code, const QString &name, const QString &tel,
                       const QString &address);

} // namespace vm::comms
