#pragma once
// Invoice numbers from a purchased range (table recpseq) and the check code printed beside them.
// No widgets and no message boxes: the printing runs call these and show what comes back.
//
//   getrecp            the next number of one track of a range: proposed ('0', nothing locked or
//                      stored) or taken ('1': read, checked and stored in one write transaction,
//                      joining the caller's, so two stations never receive the same number).
//   invoiceCheckCode   the check code of a number by the seller company's method (chkrpno 1-5).
//   udfchkrecno        method 5: the site's own rule, the site script udfchkrecno.js.
//
// An invoice number is the two track letters as stored (blanks included) and eight digits. The
// counter (nowcount3/nowcount2) holds the last number given out; the next number is the larger
// of the counter plus one and the track's start number (init3/init2), and none is left once it
// would pass the end number (final3/final2).

#include "platform/db/store.h"

#include <QSqlDatabase>
#include <QString>

#include <chrono>
#include <optional>

namespace vm::invoice {

// The two tracks of a range: part 1 triplicate (三聯), part 2 duplicate (二聯).
enum class Track { Triplicate = 1, Duplicate = 2 };

struct InvoiceNumber
{
    enum class Status {
        Ok,        // number holds the invoice number
        NoData,    // the track has no number left, or no range has that id ("NODATA"); nothing stored
        Failed,    // the store refused (error says why); nothing stored
    };
    Status status = Status::Failed;
    QString number;          // the invoice number, or "NODATA" for a used-up track
    db::StoreError error;    // Failed

    bool ok() const { return status == Status::Ok; }
};

// The seven arguments of the procedure: table ("recpseq"), counter field, track field, type
// ('1' take, '0' propose), previous number (not used), part (1 or 2), range id (tradeno;
// trailing blanks do not count). The counter and track fields must be the part's pair
// (nowcount3/rphead3 for 1, nowcount2/rphead2 for 2).
InvoiceNumber getrecp(const QSqlDatabase &db, const QString &table, const QString &counterField,
                      const QString &trackField, const QString &type, const QString &previous, int part,
                      const QString &rangeId);

// The same by track.
InvoiceNumber proposeInvoiceNumber(const QSqlDatabase &db, Track track, const QString &rangeId);
InvoiceNumber takeInvoiceNumber(const QSqlDatabase &db, Track track, const QString &rangeId);

// The value of a number text as the range fields hold it: leading blanks skipped, then the
// digits up to the first other character (0 when there are none).
qint64 numberValue(const QString &text);

struct CheckCode
{
    QString code;     // the check code text
    QString error;    // a site rule that failed: the file, the engine's error and its line
    bool ok() const { return error.isEmpty(); }
};

// The check code of a 10-character invoice number by method 1 to 5; any other method "未定".
// A digit position holding anything else counts 0; method 1 values a letter position outside
// A-Z as 0.
CheckCode invoiceCheckCode(const QString &number, int method,
                           std::chrono::milliseconds hookLimit = std::chrono::seconds(5));

// The site's rule: udfchkrecno.js in the site script folder defines udfchkrecno(recpno) and
// returns the text. Without the file the shipped rule answers "未定". The script runs in a bare
// engine (no file or process access) and is stopped after the limit.
CheckCode udfchkrecno(const QString &number, std::chrono::milliseconds limit = std::chrono::seconds(5));
// The same with the script file given.
CheckCode udfchkrecnoFrom(const QString &scriptFile, const QString &number,
                          std::chrono::milliseconds limit = std::chrono::seconds(5));

} // namespace vm::invoice
