#pragma once
// The rules of the customer file, without widgets: running customer numbers, the identity-number
// and age rules, the payment-terms text, the user-defined field summary, the dial list, and what
// a save or a delete of a customer does to its detail rows. The windows call these and show what
// they answer.

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::db {
class BufferedView;
}

namespace vm::customers {

// A code or the reason there is none (in the system's own words, with its box letter).
struct NumberResult {
    QString code;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Running customer numbers: the prefix followed by 5 digits, from the counter seqno.ctmseqno.
//
// take() runs in one write transaction of its own, committed at once: the counter is advanced,
// the number checked against the highest running number already stored (codes of exactly six
// characters, the prefix, then five digits) and raised above it when it is not, and the counter
// rewritten with the number given out. Two stations taking at once therefore never compute one
// code, and a save that fails afterwards leaves a gap. A counter or a stored number at 99999
// refuses with the numbering limit message.
class CustomerNumbering
{
public:
    explicit CustomerNumbering(const QSqlDatabase &db);

    // The number New proposes: the counter plus one; nothing is written.
    NumberResult propose(const QString &prefix) const;
    NumberResult take(const QString &prefix);

    // The highest running number stored with this prefix (its five digits as a number), or -1.
    qint64 highestStored(const QString &prefix) const;

    static QString limitText();

private:
    QSqlDatabase m_db;
};

// The age the birth-date rule gives: the year of the working date minus the year of the birth
// date, when no age is given (0) and a birth date is; a birth date after the working date, or
// none, leaves the age as it is.
int ageFromBirthDate(const QDate &birth, const QDate &today, int age);

// The sex the identity-number rule gives: a text whose first character, in upper case, is a
// letter A to Z gives 1 when its second character is "1" and 2 otherwise; any other text leaves
// the sex as it is.
int sexFromIdentity(const QString &idno, int sex);

// "貨到" for paytype 1, "月結" otherwise, then the days as a whole number, then "期票".
QString payTermsText(int paytype, int payday);

// The summary of the user-defined fields of one customer: caption "=" value of every column whose
// caption is not blank, each trimmed, joined by "／", cut to its first 100 Big5 bytes.
QString udfSummary(const QStringList &captions, const QStringList &values);
// The same for the customer of that code in the customer table ("" when there is none).
QString getudf(const QSqlDatabase &db, const QString &ctmno);

// The numbers of the dial list: trimmed tel1, tel2 and motel2, each followed by "," when not
// blank, then the trimmed telephone group; cut at each ","; text after the last "," is not used.
QStringList dialNumbers(const QString &tel1, const QString &tel2, const QString &motel2, const QString &tellist);

// The temporary dial table of those numbers (tel C(30), rem C(30) blank, in list order) on the
// connection; its alias, or "" with the reason when it cannot be made. dropDialTable removes it.
QString makeDialTable(const QSqlDatabase &db, const QStringList &numbers, QString *error);
void dropDialTable(const QSqlDatabase &db, const QString &alias);

// The caption of remark field n (1..4): the setting customer_remark_caption_n, or "備註說明一" ..
// "備註說明四" when the setting's first character is '0'.
QString remarkCaption(int n);

// What the address button gives: the address with the picked text appended, and the postal code
// (the first three characters of the picked text when the code was blank and their value is not 0).
struct AddressPick {
    QString address;
    QString postal;
};
AddressPick applyPickedAddress(const QString &address, const QString &postal, const QString &picked,
                               bool fillPostal);

// The detail views of a customer, in the order the save writes them.
struct CustomerDetails {
    db::BufferedView *items = nullptr;      // ctmitem_v
    db::BufferedView *contacts = nullptr;   // ctmcitem_uv
    db::BufferedView *talks = nullptr;      // ctmritem_uv
    db::BufferedView *products = nullptr;   // ctmsitem_uv
    db::BufferedView *header = nullptr;     // ctmrec_uv
};

// Before the save: item rows without an item number and detail rows with nothing typed in them are
// dropped; rows still at line number 0 get the numbers after the highest one; every row gets the
// customer's code (item rows also its name, first 50 bytes, and short name); the talk header is
// made when there is none and carries the code and the record date.
void prepareDetails(const CustomerDetails &d, const QString &ctmno, const QString &name, const QString &shortName,
                    const QDate &recordDate);

// The talk header the talk-remark window edits: appended blank when the customer has none.
void ensureTalkHeader(db::BufferedView *header);

// Bookings and stays that carry the customer's code (they stay when the customer is deleted).
int documentsOfCustomer(const QSqlDatabase &db, const QString &ctmno);

// The competing and existing products of the talk records (ctmaitem, ctmgitem) of a customer,
// deleted with it inside the caller's write transaction. False with the reason when refused.
bool deleteTalkProducts(const QSqlDatabase &db, const QString &ctmno, QString *error);

} // namespace vm::customers
