#pragma once
// The numbering of a document kind, without widgets: which scheme its setting chooses, the
// number it proposes or takes, and the refusals of a save that has no number to take.
//
//   typed       what the clerk types (no counter)
//   running     prefix + 5 digits from one field of a one-row counter table (getbotno)
//   date        yyyyMMdd (4-digit year) + 2 digits from a per-period table, no prefix (getbotn)
//   year-month  prefix + yyyMM (last 3 digits of the year) + 4 digits from that table (getbotn)
//
// Each document kind is one DocNumberingDecl (its settings, how the setting's code maps to a
// scheme, its counter and period tables, its form's refusal texts); the forms of bookings, stays,
// deposits, refunds, settlements, customers, vouchers, invoice ranges, messages and to-dos each
// hold one. Years are Taiwan years when date_format is '0'. propose() reads and stores nothing;
// take() advances the counter under its write lock, inside the caller's write transaction when
// one is open on the connection, so a number and the row it goes into commit together. A refusal
// of the counter (at its limit, its table missing) has shown the numbering's own message and
// gives an empty text; an empty date under a date scheme gives an empty text without a message.

#include "common/settingentries.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace vm {

enum class NumberScheme { Typed, Running, Date, YearMonth };

// How the one-character code of a numbering setting maps to a scheme.
enum class NumberingCodes {
    Document,        // '1' running, '2' date, '3' year-month, any other typed (bookings, stays)
    Message,         // '1' typed, '2' date, '3' and above year-month, any other running
    Todo,            // '0' running, '2' date, above '2' year-month, any other typed
    RunningOnOne,    // '1' running, any other typed
    RunningOnZero,   // '0' running, any other typed
    TypedOnOne,      // '1' typed, any other running
};

struct DocNumberingDecl {
    const settings::Setting *code = nullptr;     // the scheme's setting
    NumberingCodes codes = NumberingCodes::Document;
    const settings::Setting *prefix = nullptr;   // its one prefix character
    bool blankPrefix = false;    // a setting that holds no character gives a blank prefix ("" else)
    QString counterTable = {};   // running numbers: the counter table and its field
    QString counterField = {};
    QString periodTable = {};    // date-based numbers: the per-period table and its field
    QString periodField = {};
    // The form's refusals of a save while adding, Chinese and English (with the box code letter;
    // none: no such refusal): a blank number, an empty date under a date scheme.
    const char *blankNumber = nullptr;
    const char *blankNumberEn = nullptr;
    const char *emptyDate = nullptr;
    const char *emptyDateEn = nullptr;
};

// The document kinds that take numbers, each with its one numbering.
enum class DocumentKind {
    Booking,      // booking_numbering (Document codes), seqno.orsalcseqno, iseqno.orsalcseqno
    Stay,         // stay_numbering (Document codes), seqno.stayseqno, sseqno.seqno
    Deposit,      // deposit_numbering (running on '1'), seqno.orprepayseqno
    Refund,       // refund_numbering (running on '1'), seqno.revokeseqno
    Settlement,   // settlement_numbering (running on '1'), seqno.orcashseqno
    Customer,     // customer_numbering (running on '1'), seqno.ctmseqno
    Voucher,      // ledger_numbering (typed on '1'), seqno.casseqno
    InvoiceRange, // invoice_range_numbering (running on '0'), seqno.recpseqno
    Message,      // message_numbering (Message codes), crseqno.sveventno, sveseqno.seqno
    Todo,         // todo_numbering (Todo codes), crseqno.wkmsgno, crwkseqno.seqno
};

class DocNumbering;
// The numbering of a document kind.
const DocNumbering &numberingOf(DocumentKind kind);

class DocNumbering
{
public:
    explicit DocNumbering(const DocNumberingDecl &decl) : m_decl(decl) {}

    // The scheme a code gives under a code map.
    static NumberScheme schemeOf(NumberingCodes codes, const QString &code);

    NumberScheme scheme() const;
    bool typed() const { return scheme() == NumberScheme::Typed; }
    bool running() const { return scheme() == NumberScheme::Running; }
    // Whether a number is formed from the date (date and year-month schemes).
    bool dateBased() const;
    QString prefix() const;

    // The next number for the date (the date matters only under the date schemes): proposed,
    // storing nothing, or taken. Empty for the typed scheme, an empty date under a date scheme
    // and a refusal of the counter (its message shown).
    [[nodiscard]] QString propose(const QSqlDatabase &db, const QDate &date = {}) const;
    [[nodiscard]] QString take(const QSqlDatabase &db, const QDate &date = {}) const;
    [[nodiscard]] QString number(const QSqlDatabase &db, const QDate &date, bool take) const;
    // A running number on the store the application runs on (its own connection), whatever the
    // setting says.
    [[nodiscard]] QString runningOnStore(bool take) const;
    // The same under a given scheme, whatever the setting says.
    [[nodiscard]] QString numberOf(NumberScheme scheme, const QSqlDatabase &db, const QDate &date, bool take) const;

    // The refusal of saving a new document with this number and date, before anything is
    // taken: the empty date under a date scheme, a blank number under the typed scheme. Empty:
    // the save may go on.
    QString saveRefusal(const QString &number, const QDate &date) const;
    // The refusal texts in the language of the screens (empty when the form has none).
    QString blankNumberText() const;
    QString emptyDateText() const;

    const DocNumberingDecl &decl() const { return m_decl; }

private:
    DocNumberingDecl m_decl;
};

} // namespace vm
