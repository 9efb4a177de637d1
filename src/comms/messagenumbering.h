#pragma once
// Numbers of service messages (svevent) and to-dos (wkmsg), without widgets, and the numbering
// steps the two message forms share (over their master row: tradedate, tradeno). The schemes,
// counters and numbers are the common numbering's (common/docnumbering.h, DocumentKind::Message
// and ::Todo); this unit adds the forms' steps.
//
//   running     prefix + 5 digits from one counter field (crseqno.sveventno / wkmsgno)
//   typed       what the clerk types (no counter)
//   date        yyyyMMdd (4-digit year) + 2 digits from the period table (sveseqno / crwkseqno)
//   year-month  prefix + yyyMM (last 3 digits of the year) + 4 digits from the period table
//
// Years are Taiwan years when date_format is '0'. propose() reads and stores nothing; take()
// advances the counter under its write lock (inside the caller's write transaction when one is
// open on the connection, so a number and the row it is written into are committed together).
// A refusal (a counter at its limit, a counter table missing) has shown the numbering's own
// message and gives an empty text; an empty date gives an empty text without a message.

#include "common/docnumbering.h"
#include "common/settingentries.h"
#include "framework/formmode.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace vm {
class masterform;
namespace db {
class BufferedView;
}
} // namespace vm

namespace vm::comms {

using vm::NumberScheme;

class MessageNumbering
{
public:
    // The numbering of service messages: message_numbering ('0' running, '1' typed, '2' date,
    // '3' and any code above it year-month), message_number_prefix.
    static MessageNumbering messages();
    // The numbering of to-dos: todo_numbering ('0' running, '2' date, codes above '2' year-month,
    // any other code typed), todo_number_prefix.
    static MessageNumbering todos();

    NumberScheme scheme() const;
    // The one prefix character (a blank when the setting holds none).
    QString prefix() const;
    // Whether a number is formed from the date (date and year-month schemes).
    bool dateBased() const;

    QString propose(const QSqlDatabase &db, const QDate &date) const;
    QString take(const QSqlDatabase &db, const QDate &date) const;

    // The step of leaving the date (tradedate) of the form's current row: while adding under a date-based scheme, the number proposed for the date goes into tradeno
    // (a refusal leaves it); an empty date asks `missingDate` (an X box) and may be left unless
    // the clerk answers OK. True: the date may be left.
    bool leaveDate(db::BufferedView &row, FormMode mode, const QString &missingDate) const;
    // The step of saving that row: while adding under any scheme but typed, the number taken for
    // its date goes into tradeno. None: nothing to take; Refused: the numbering's message shown.
    enum class SaveNumber { None, Taken, Refused };
    SaveNumber takeInto(db::BufferedView &row, FormMode mode) const;
    // The refusals of saving the form's row while adding: under a date scheme an empty date
    // (`noDate`, the focus into the date input), a blank typed number (`noNumber`, the focus into
    // the key input; an empty `noNumber` lets a blank number be saved). True: the save may go on.
    bool checkSave(masterform &form, const QString &noDate, const QString &noNumber) const;
    // The same with the refusal texts of the numbering (the date the form's, the number's).
    bool checkSave(masterform &form) const
    {
        return checkSave(form, numbering().emptyDateText(), numbering().blankNumberText());
    }

    // The code as read from its setting, mapped to a scheme (exposed for the tests of both maps).
    static NumberScheme messageScheme(const QString &code);
    static NumberScheme todoScheme(const QString &code);

private:
    explicit MessageNumbering(DocumentKind kind) : m_kind(kind) {}
    const DocNumbering &numbering() const { return numberingOf(m_kind); }

    DocumentKind m_kind = DocumentKind::Message;
};

} // namespace vm::comms
