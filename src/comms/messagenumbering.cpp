#include "comms/messagenumbering.h"

#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "framework/fgetkey.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"

namespace vm::comms {

MessageNumbering MessageNumbering::messages()
{
    MessageNumbering n;
    n.m_codeSetting = &settings::messageNumbering;
    n.m_prefixSetting = &settings::messageNumberPrefix;
    n.m_counterTable = QStringLiteral("crseqno");
    n.m_counterField = QStringLiteral("sveventno");
    n.m_periodTable = QStringLiteral("sveseqno");
    return n;
}

MessageNumbering MessageNumbering::todos()
{
    MessageNumbering n;
    n.m_codeSetting = &settings::todoNumbering;
    n.m_prefixSetting = &settings::todoNumberPrefix;
    n.m_counterTable = QStringLiteral("crseqno");
    n.m_counterField = QStringLiteral("wkmsgno");
    n.m_periodTable = QStringLiteral("crwkseqno");
    n.m_todo = true;
    return n;
}

NumberScheme MessageNumbering::messageScheme(const QString &code)
{
    const QChar c = code.isEmpty() ? QLatin1Char('0') : code.at(0);
    if (c == QLatin1Char('1'))
        return NumberScheme::Typed;
    if (c == QLatin1Char('2'))
        return NumberScheme::Date;
    if (c >= QLatin1Char('3'))
        return NumberScheme::YearMonth;
    return NumberScheme::Running;
}

NumberScheme MessageNumbering::todoScheme(const QString &code)
{
    const QChar c = code.isEmpty() ? QLatin1Char(' ') : code.at(0);
    if (c == QLatin1Char('0'))
        return NumberScheme::Running;
    if (c == QLatin1Char('2'))
        return NumberScheme::Date;
    if (c > QLatin1Char('2'))
        return NumberScheme::YearMonth;
    return NumberScheme::Typed;
}

NumberScheme MessageNumbering::scheme() const
{
    const QString code = m_codeSetting->text();
    return m_todo ? todoScheme(code) : messageScheme(code);
}

QString MessageNumbering::prefix() const
{
    return m_prefixSetting->text().left(1).leftJustified(1, QLatin1Char(' '));
}

bool MessageNumbering::dateBased() const
{
    const NumberScheme s = scheme();
    return s == NumberScheme::Date || s == NumberScheme::YearMonth;
}

QString MessageNumbering::propose(const QSqlDatabase &db, const QDate &date) const
{
    return number(db, date, false);
}

QString MessageNumbering::take(const QSqlDatabase &db, const QDate &date) const
{
    return number(db, date, true);
}

QString MessageNumbering::number(const QSqlDatabase &db, const QDate &date, bool take) const
{
    const QString kind = take ? QStringLiteral("1") : QStringLiteral("0");
    TableSet set(db);
    switch (scheme()) {
    case NumberScheme::Typed: return QString();
    case NumberScheme::Running: return getbotno(set, m_counterTable, m_counterField, prefix(), kind);
    case NumberScheme::Date: {
        const QString period = datePeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, m_periodTable, QStringLiteral("seqno"), QString(), kind, QString(), period, 2,
                       QStringLiteral("0"));
    }
    case NumberScheme::YearMonth: {
        const QString period = monthPeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, m_periodTable, QStringLiteral("seqno"), prefix(), kind, QString(), period, 4,
                       QStringLiteral("1"));
    }
    }
    return QString();
}

bool MessageNumbering::leaveDate(db::BufferedView &row, FormMode mode, const QString &missingDate) const
{
    if (mode != FormMode::Adding || !dateBased())
        return true;
    const QDate date = row.value(QStringLiteral("tradedate")).toDate();
    if (!date.isValid())
        return msgbox(missingDate) != BoxOk;
    const QString number = propose(row.database(), date);
    if (!number.isEmpty())
        row.setValue(QStringLiteral("tradeno"), number);
    return true;
}

MessageNumbering::SaveNumber MessageNumbering::takeInto(db::BufferedView &row, FormMode mode) const
{
    if (mode != FormMode::Adding || scheme() == NumberScheme::Typed)
        return SaveNumber::None;
    const QString number = take(row.database(), row.value(QStringLiteral("tradedate")).toDate());
    if (number.isEmpty())
        return SaveNumber::Refused;
    row.setValue(QStringLiteral("tradeno"), number);
    return SaveNumber::Taken;
}

bool MessageNumbering::checkSave(masterform &form, const QString &noDate, const QString &noNumber) const
{
    if (form.mode() != FormMode::Adding)
        return true;
    if (dateBased() && !form.master()->value(QStringLiteral("tradedate")).toDate().isValid()) {
        // No date, no number: the save is refused with the question's own text.
        msgbox(noDate);
        if (QWidget *w = form.input(QStringLiteral("tradedate")))
            w->setFocus();
        return false;
    }
    if (scheme() == NumberScheme::Typed && !noNumber.isEmpty()
        && form.master()->value(QStringLiteral("tradeno")).toString().trimmed().isEmpty()) {
        msgbox(noNumber);
        form.keyInput()->Text1()->setFocus();
        return false;
    }
    return true;
}

} // namespace vm::comms
