#pragma once
// The steps of an invoice printing run that touch the store, without widgets: the range check
// before the first document, the total's eight numerals, and the numbering of one document in
// one write transaction (take, conditional write of the document's number, registry row, the
// track's last date), committed before anything is printed or sent.

#include "invoice/invoicenumbers.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>

#include <optional>

namespace vm::invoice {

enum class DocumentKind { Payment, Deposit };

// Empty when the range can number documents, else "S 發票資料設定有誤,請重新確認": a range id
// not on file, or a blank letters, start or end field of the triplicate track (and of the
// duplicate one unless rfixmark is 1) together with a blank counter or a start above its end
// there. A blank counter alone passes: it counts as 0.
QString checkRange(const QSqlDatabase &db, const QString &rangeId);

// The eight numerals (ten-millions first) of a total rounded to a whole number; nothing for a
// negative total or one of 100,000,000 or more, which has no eight-digit numerals (its last eight
// digits alone would print an invoice for the wrong amount), so the run passes it over.
std::optional<QStringList> totalNumerals(const text::Decimal &total);
// The message that passes such a document over, naming it.
QString totalRefusal(DocumentKind kind, const QString &documentNo);

struct NumberingResult
{
    enum class Status {
        Numbered,          // the number was taken and written; registry row and track date written
        AlreadyNumbered,   // another station numbered the document first: its number, nothing spent
        Used,              // the number taken is carried or registered already: spent, nothing written
        NoData,            // the track is used up: nothing written
        Gone,              // the document no longer exists: nothing spent
        Failed,            // the store refused: nothing written (error)
    };
    Status status = Status::Failed;
    QString number;
    QString error;
};

// Numbers one document from the track of the range, in one write transaction.
NumberingResult numberDocument(const QSqlDatabase &db, DocumentKind kind, const QString &documentNo, Track track,
                               const QString &rangeId, const QDate &documentDate, const QString &user);

// After a send to the serial printer failed once the document was numbered (part of the invoice
// may have printed): in one transaction the number is recorded as voided (badrecp, today, the
// port's error as remark) and the document's number is blanked, so the next run numbers it anew;
// the registry row keeps the number off any second paper. False with *error when a write fails.
bool voidAfterFailedSend(const QSqlDatabase &db, DocumentKind kind, const QString &documentNo,
                         const QString &number, const QString &portError, QString *error = nullptr);

} // namespace vm::invoice
