/*
 * Keeps report criteria under names and holds a report's result as typed columns with rows of
 * plain values. Column definitions come from short strings, and their count fixes the length of
 * each appended row. That lets the reading methods pair a value with its column by position, while
 * set and value first turn a column name into that position.
 */
#include "framework/reporttable.h"

#include "platform/db/values.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QRegularExpression>

namespace vm {

void ReportInputs::setRange(const QString &name, const QVariant &from, const QVariant &to)
{
    m_values.insert(name + QStringLiteral(".from"), from);
    m_values.insert(name + QStringLiteral(".to"), to);
}

QString ReportInputs::text(const QString &name) const
{
    return m_values.value(name).toString().trimmed();
}

// Text that is not a whole number gives the fallback: " 12 " reads as 12, while "", "abc" and
// "1.5" do not convert.
int ReportInputs::number(const QString &name, int fallback) const
{
    bool ok = false;
    const int n = m_values.value(name).toString().trimmed().toInt(&ok);
    return ok ? n : fallback;
}

QDate ReportInputs::date(const QString &name) const
{
    return m_values.value(name).toDate();
}

QList<db::FieldDef> ReportTable::columnsOf(const QStringList &definitions)
{
    // "m1 N(13,0)" captures m1, N, 13 and 0. Type letters must be upper case, and the brackets are
    // optional.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\w+)\\s+([CNDMIL])(?:\\((\\d+)(?:,(\\d+))?\\))?\\s*$"));
    QList<db::FieldDef> columns;
    for (const QString &d : definitions) {
        const QRegularExpressionMatch m = re.match(d);
        Q_ASSERT_X(m.hasMatch(), "ReportTable::columnsOf", qPrintable(d));
        db::FieldDef f;
        f.name = m.captured(1).toLower();
        const QChar t = m.captured(2).at(0);
        f.type = t == u'C' ? db::FieldType::Char
            : t == u'N'    ? db::FieldType::Numeric
            : t == u'D'    ? db::FieldType::Date
            : t == u'M'    ? db::FieldType::Memo
            : t == u'I'    ? db::FieldType::Integer
                           : db::FieldType::Logical;
        // A missing bracket part is an empty capture, which toInt turns into 0, so "hsdate D" gets
        // width 0 and decimals 0.
        f.width = m.captured(3).toInt();
        f.decimals = m.captured(4).toInt();
        columns << f;
    }
    return columns;
}

QStringList ReportTable::fieldNames() const
{
    QStringList names;
    for (const db::FieldDef &f : m_columns)
        names << f.name;
    return names;
}

int ReportTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void ReportTable::append(const QVariantList &row)
{
    // Surplus values are cut off here and missing ones padded below: with three columns, a row of
    // one value gains two empty values and a row of five loses its last two.
    QVariantList r = row.mid(0, m_columns.size());
    for (qsizetype i = r.size(); i < m_columns.size(); ++i)
        r << db::emptyValue(m_columns.at(i));
    m_rows << r;
}

int ReportTable::appendEmpty()
{
    append({});
    return int(m_rows.size()) - 1;
}

void ReportTable::set(int row, const QString &column, const QVariant &value)
{
    const int c = columnIndex(column);
    Q_ASSERT_X(c >= 0, "ReportTable::set", qPrintable(column));
    m_rows[row][c] = value;
}

QVariant ReportTable::value(int row, const QString &column) const
{
    const int c = columnIndex(column);
    // An unknown column reads as an invalid QVariant, but the row must exist.
    return c < 0 ? QVariant() : m_rows.at(row).at(c);
}

QList<QVariantMap> ReportTable::toMaps() const
{
    QList<QVariantMap> maps;
    maps.reserve(m_rows.size());
    for (const QVariantList &r : m_rows) {
        QVariantMap m;
        for (int c = 0; c < m_columns.size(); ++c)
            m.insert(m_columns.at(c).name, r.at(c));
        maps << m;
    }
    return maps;
}

// Stops at the first misfit, going row by row; column and why stay untouched when everything fits.
bool ReportTable::fitsColumns(QString *column, QString *why) const
{
    for (const QVariantList &r : m_rows) {
        for (int c = 0; c < m_columns.size(); ++c) {
            QString reason;
            if (!db::fits(m_columns.at(c), r.at(c), &reason)) {
                if (column)
                    *column = m_columns.at(c).name;
                if (why)
                    *why = reason;
                return false;
            }
        }
    }
    return true;
}

} // namespace vm
