#pragma once
// Document numbers from the counter tables.
//
//   getbotno: running numbers from a one-row counter (seqno, crseqno): the prefix and 5 digits.
//   getbotn:  date numbers (period yyyyMMdd, 2-digit sequence, no prefix) and year-month numbers
//             (prefix, period yyyMM, 4-digit sequence) from a per-period table (iseqno, sseqno,
//             sveseqno, crwkseqno, chiseqno), one row per period.
//
// Kind "0" proposes (reads, stores nothing); kind "1" takes: under the store's write lock the
// counter is read, advanced and stored, so takes by several stations (processes) never give one
// number twice. A counter at its limit (99999 running numbers, 99 a day, 9999 a month) refuses
// with a message rather than repeat a number or run into the next period. On any refusal the
// message has been shown and the result is an empty text: the caller abandons its save.
//
// The numbering works on the given set's connection; when that connection is already inside a
// write transaction (a save that posts a voucher), the take joins it.

#include <QDate>
#include <QString>

namespace vm {

class TableSet;

QString getbotno(TableSet &set, const QString &table, const QString &field, const QString &prefix,
                 const QString &kind, const QString &previous = QString());
// The same on the store the application runs on.
QString getbotno(const QString &table, const QString &field, const QString &prefix, const QString &kind,
                 const QString &previous = QString());

// period: 8 digits for date numbers, 5 for year-month numbers (see datePeriod, monthPeriod);
// sequenceDigits: 2 or 4; style "0" date numbers, "1" year-month numbers.
QString getbotn(TableSet &set, const QString &table, const QString &field, const QString &prefix,
                const QString &kind, const QString &previous, const QString &period, int sequenceDigits,
                const QString &style);
QString getbotn(const QString &table, const QString &field, const QString &prefix, const QString &kind,
                const QString &previous, const QString &period, int sequenceDigits, const QString &style);

// Whether numbers are built from Taiwan years (date_format '0') or calendar years.
bool numberingTaiwanYears();
// The period of a date number: the year as 4 digits (zero-padded), then MMdd. Empty for an empty
// date or a year that cannot be written so.
QString datePeriod(const QDate &date, bool taiwanYears);
QString datePeriod(const QDate &date);
// The period of a year-month number: the last 3 digits of that year (zero-padded), then MM.
QString monthPeriod(const QDate &date, bool taiwanYears);
QString monthPeriod(const QDate &date);

} // namespace vm
