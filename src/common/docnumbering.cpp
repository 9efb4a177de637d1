/*
 * Gives each kind of document its number, from a fixed declaration and the settings that the
 * declaration points to. The scheme is worked out anew on each call, by reading the setting's code
 * and mapping it through schemeOf. propose and take share one path, number and then numberOf, and
 * differ in the flag handed to the counter functions: "0" to look, "1" to advance. A form asks
 * saveRefusal before take, so a save that must be refused uses up no number.
 */
#include "common/docnumbering.h"

#include "common/numbering.h"
#include "common/settings.h"
#include "common/tablehelpers.h"

namespace vm {

// All ten numberings are built on the first call, whichever kind is asked for, and live until the
// program ends, so callers may keep the reference. The initializers are positional: a change to
// the order of fields in DocNumberingDecl must be carried through here.
const DocNumbering &numberingOf(DocumentKind kind)
{
    using C = NumberingCodes;
    namespace s = settings;
    static const DocNumbering booking({&s::bookingNumbering, C::Document, &s::bookingNumberPrefix, false,
                                       QStringLiteral("seqno"), QStringLiteral("orsalcseqno"), QStringLiteral("iseqno"),
                                       QStringLiteral("orsalcseqno"), "S 訂房編號無法為空白,故不可存檔",
                                       "S The booking number cannot be blank; nothing is saved",
                                       "S 訂房日期尚未輸入,故不可存檔",
                                       "S The booking date has not been entered; nothing is saved"});
    // The null English texts make twin return the Chinese text whatever the language of the
    // screens.
    static const DocNumbering stay({&s::stayNumbering, C::Document, &s::stayNumberPrefix, false,
                                    QStringLiteral("seqno"), QStringLiteral("stayseqno"), QStringLiteral("sseqno"),
                                    QStringLiteral("seqno"), "S 住宿單號無法為空白,故不可存檔", nullptr,
                                    "S 登記日期未輸入,故不可存檔", nullptr});
    // The period table and field stay empty here because this code map yields just the running and
    // typed schemes. Asking numberOf for a date scheme on such a kind would pass empty table
    // names.
    static const DocNumbering deposit({&s::depositNumbering, C::RunningOnOne, &s::depositNumberPrefix, false,
                                       QStringLiteral("seqno"), QStringLiteral("orprepayseqno"), {}, {},
                                       "S 預收單號不可為空白", "S The deposit number cannot be blank"});
    static const DocNumbering refund({&s::refundNumbering, C::RunningOnOne, &s::refundNumberPrefix, false,
                                      QStringLiteral("seqno"), QStringLiteral("revokeseqno"), {}, {},
                                      "S 取消單號不可為空白", "S The refund number cannot be blank"});
    static const DocNumbering settlement({&s::settlementNumbering, C::RunningOnOne, &s::settlementNumberPrefix,
                                          false, QStringLiteral("seqno"), QStringLiteral("orcashseqno"), {}, {},
                                          "S 沖帳單號無法為空白,故不可存檔"});
    // No refusal texts are declared, so saveRefusal gives an empty text even for a blank typed
    // number, and the save goes on.
    static const DocNumbering customer({&s::customerNumbering, C::RunningOnOne, &s::customerNumberPrefix, false,
                                        QStringLiteral("seqno"), QStringLiteral("ctmseqno")});
    static const DocNumbering voucher({&s::ledgerNumbering, C::TypedOnOne, &s::ledgerNumberPrefix, false,
                                       QStringLiteral("seqno"), QStringLiteral("casseqno"), {}, {},
                                       "S 收支單號無法為空白,故不可存檔"});
    static const DocNumbering invoiceRange({&s::invoiceRangeNumbering, C::RunningOnZero,
                                            &s::invoiceRangeNumberPrefix, false, QStringLiteral("seqno"),
                                            QStringLiteral("recpseqno")});
    // The true asks for a blank in place of a missing prefix character, which keeps the numbers of
    // this kind the same length.
    static const DocNumbering message({&s::messageNumbering, C::Message, &s::messageNumberPrefix, true,
                                       QStringLiteral("crseqno"), QStringLiteral("sveventno"), QStringLiteral("sveseqno"),
                                       QStringLiteral("seqno"), "S 留言單號無法為空白,故不可存檔",
                                       "S The message number cannot be blank; nothing is saved",
                                       "S服務日期未輸入"});
    static const DocNumbering todo({&s::todoNumbering, C::Todo, &s::todoNumberPrefix, true, QStringLiteral("crseqno"),
                                    QStringLiteral("wkmsgno"), QStringLiteral("crwkseqno"), QStringLiteral("seqno"),
                                    "S 待辦單號無法為空白,故不可存檔",
                                    "S The to-do number cannot be blank; nothing is saved", "S　建檔日期未輸入"});
    // There is no default label, so a compiler that checks enum switches can point out a new kind
    // without a case; the return below serves values outside the enum.
    switch (kind) {
    case DocumentKind::Booking: return booking;
    case DocumentKind::Stay: return stay;
    case DocumentKind::Deposit: return deposit;
    case DocumentKind::Refund: return refund;
    case DocumentKind::Settlement: return settlement;
    case DocumentKind::Customer: return customer;
    case DocumentKind::Voucher: return voucher;
    case DocumentKind::InvoiceRange: return invoiceRange;
    case DocumentKind::Message: return message;
    case DocumentKind::Todo: return todo;
    }
    return booking;
}

NumberScheme DocNumbering::schemeOf(NumberingCodes codes, const QString &code)
{
    const QChar c = code.isEmpty() ? QChar() : code.at(0);
    switch (codes) {
    case NumberingCodes::Document:
        if (c == QLatin1Char('1'))
            return NumberScheme::Running;
        if (c == QLatin1Char('2'))
            return NumberScheme::Date;
        if (c == QLatin1Char('3'))
            return NumberScheme::YearMonth;
        return NumberScheme::Typed;
    case NumberingCodes::Message:
        if (c == QLatin1Char('1'))
            return NumberScheme::Typed;
        if (c == QLatin1Char('2'))
            return NumberScheme::Date;
        // Compared by character value, so a letter gives year-month too, while '0' and a blank lie
        // below '3' and fall through to running.
        if (c >= QLatin1Char('3'))
            return NumberScheme::YearMonth;
        return NumberScheme::Running;
    case NumberingCodes::Todo:
        if (c == QLatin1Char('0'))
            return NumberScheme::Running;
        if (c == QLatin1Char('2'))
            return NumberScheme::Date;
        if (c > QLatin1Char('2'))
            return NumberScheme::YearMonth;
        return NumberScheme::Typed;
    case NumberingCodes::RunningOnOne:
        return c == QLatin1Char('1') && code.size() == 1 ? NumberScheme::Running : NumberScheme::Typed;
    case NumberingCodes::RunningOnZero:
        return c == QLatin1Char('0') && code.size() == 1 ? NumberScheme::Running : NumberScheme::Typed;
    case NumberingCodes::TypedOnOne:
        return c == QLatin1Char('1') && code.size() == 1 ? NumberScheme::Typed : NumberScheme::Running;
    }
    return NumberScheme::Typed;
}

NumberScheme DocNumbering::scheme() const
{
    QString code = m_decl.code ? m_decl.code->text() : QString();
    if (m_decl.codes == NumberingCodes::Document)
        code = code.trimmed();
    return schemeOf(m_decl.codes, code);
}

bool DocNumbering::dateBased() const
{
    const NumberScheme s = scheme();
    return s == NumberScheme::Date || s == NumberScheme::YearMonth;
}

QString DocNumbering::prefix() const
{
    // An empty setting gives "" or, with blankPrefix, one blank; a longer setting is cut to its
    // first character.
    const QString p = m_decl.prefix ? m_decl.prefix->text().left(1) : QString();
    return m_decl.blankPrefix ? p.leftJustified(1, QLatin1Char(' ')) : p;
}

QString DocNumbering::propose(const QSqlDatabase &db, const QDate &date) const
{
    return number(db, date, false);
}

QString DocNumbering::take(const QSqlDatabase &db, const QDate &date) const
{
    return number(db, date, true);
}

QString DocNumbering::number(const QSqlDatabase &db, const QDate &date, bool take) const
{
    return numberOf(scheme(), db, date, take);
}

QString DocNumbering::runningOnStore(bool take) const
{
    // No TableSet is passed, so the caller's connection and its open transaction play no part in
    // this number.
    return getbotno(m_decl.counterTable, m_decl.counterField, prefix(), take ? QStringLiteral("1") : QStringLiteral("0"));
}

QString DocNumbering::numberOf(NumberScheme s, const QSqlDatabase &db, const QDate &date, bool take) const
{
    const QString kind = take ? QStringLiteral("1") : QStringLiteral("0");
    // The set works on the caller's connection, which is what lets the counter's change commit or
    // roll back with the document's row.
    TableSet set(db);
    switch (s) {
    case NumberScheme::Typed: return QString();
    case NumberScheme::Running: return getbotno(set, m_decl.counterTable, m_decl.counterField, prefix(), kind);
    case NumberScheme::Date: {
        // The setting's prefix is left out here and the period leads the number: 7 March 2025 in
        // western years gives 20250307 and two digits, ten characters in all.
        const QString period = datePeriod(date, numberingTaiwanYears());
        // Leaves before the counter is touched, so a missing date uses up no number.
        if (period.isEmpty())
            return QString();
        return getbotn(set, m_decl.periodTable, m_decl.periodField, QString(), kind, QString(), period, 2,
                       QStringLiteral("0"));
    }
    case NumberScheme::YearMonth: {
        // March 2025 is year 114 in Taiwan years, so the period is 11403; with prefix A the number
        // is A11403 and four digits. The count restarts with the period, that is, by month.
        const QString period = monthPeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, m_decl.periodTable, m_decl.periodField, prefix(), kind, QString(), period, 4,
                       QStringLiteral("1"));
    }
    }
    return QString();
}

QString DocNumbering::saveRefusal(const QString &number, const QDate &date) const
{
    // The date and typed schemes exclude each other, so at most one of the two tests can apply;
    // the running scheme passes both. The result is also empty when the form declares no text for
    // the case.
    if (dateBased() && !date.isValid())
        return emptyDateText();
    // A number of blanks alone counts as no number.
    if (typed() && number.trimmed().isEmpty())
        return blankNumberText();
    return QString();
}

namespace {

QString twin(const char *zh, const char *en)
{
    // A missing Chinese text means that the form has no such refusal, even if an English one were
    // given.
    if (!zh)
        return QString();
    return en ? tr2(zh, en) : QString::fromUtf8(zh);
}

} // namespace

QString DocNumbering::blankNumberText() const
{
    return twin(m_decl.blankNumber, m_decl.blankNumberEn);
}

QString DocNumbering::emptyDateText() const
{
    return twin(m_decl.emptyDate, m_decl.emptyDateEn);
}

} // namespace vm
